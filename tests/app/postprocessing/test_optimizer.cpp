// The optimizer area: its hidden start state, the optimum setters and the
// groove marks, the trends, the reset of all trends and the type browser,
// driven through the real variant browser.

#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/support/modalwindows.h"
#include "tests/support/fakedockhost.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"
#include "tests/support/gui_input.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <functional>
#include <optional>
#include <memory>

namespace
{

using Dock = OrvPostProcessingDockWidget;

// Shared ground for the optimizer tests: access to the dock's optimizer records, and a real image
// preview on request. COptions is a process-wide singleton, so its preview-buffer flag would leak
// from one test into the next; the fixture saves the flag on entry and writes it back on exit.
class OptimizerTest : public PPDockTest
{
protected:
    using Kind = Dock::EOptimizer;

    void SetUp() override
    {
        // Read before the base fixture sets up, so the saved value is the one the previous test
        // left, whatever setup or the test changes afterwards.
        m_bPreviewBuffersBefore = COptions::getInstance()->m_bUsePreviewBuffers;
        PPDockTest::SetUp();
    }
    void TearDown() override
    {
        // The preview was given a raw pointer to the tool bar, so it is destroyed while the bar
        // still exists.
        m_preview.reset();
        m_toolBar.reset();
        PPDockTest::TearDown();
        // Written back last, when the preview and the base fixture are down and can no longer
        // change the flag.
        COptions::getInstance()->m_bUsePreviewBuffers = m_bPreviewBuffersBefore;
    }

    // The enumerator is the array index, so the order of EOptimizer and of m_Optimizers must
    // agree. The result is a reference: tests write trends straight into the dock's own record.
    Dock::SOptimizer &Optimizer(Kind kind) { return dock().m_Optimizers[size_t(kind)]; }
    // The optimum and value marks live in the inner slider's style sheet, so reading that text is
    // how a test sees them without painting.
    QString Groove(Kind kind) { return Optimizer(kind).slider->InnerSlider()->styleSheet(); }

    // An image preview whose mode button switches the buffers the way the
    // main window does (the window's recompute is left out).
    void AddPreview(bool previewBuffers)
    {
        // Set before the button is connected, so this is the starting state of a run; from then on
        // the flag follows the button's toggles.
        COptions::getInstance()->m_bUsePreviewBuffers = previewBuffers;
        m_toolBar = std::make_unique<QToolBar>();
        m_preview = std::make_unique<OrvImagePreview>(nullptr, m_toolBar.get());
        QObject::connect(m_preview->m_pPreviewModeButton, &QPushButton::toggled,
                         [](bool checked) { COptions::getInstance()->m_bUsePreviewBuffers = checked; });
    }

    std::unique_ptr<QToolBar> m_toolBar;
    std::unique_ptr<OrvImagePreview> m_preview;

private:
    // Holds the flag found at SetUp; the initial value is overwritten before a test body runs.
    bool m_bPreviewBuffersBefore = true;
};

QStringList LabelTexts(const QWidget *widget)
{
    QStringList texts;
    // The optimizer sliders start hidden, so plain isVisible() would reject their labels.
    // isVisibleTo(widget) asks whether a label would show if the widget itself were shown, which
    // drops just the labels hidden on their own. Blank texts are skipped too, so spacer labels do
    // not count.
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (label->isVisibleTo(widget) && !label->text().trimmed().isEmpty())
            texts << label->text();
    return texts;
}

// The type slot prints its name to stdout, so a trace in the captured output means that filling
// the combo box during construction already triggered it. The capture has to start before the dock
// is built.
TEST(OptimizerStart, BuildingTheAreaReachesNoSlot)
{
    CTemporaryHome home;
    testing::internal::CaptureStdout();
    auto dock = std::make_unique<OrvPostProcessingDockWidget>(QStringLiteral("Expertenmodus"), nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("optimizeTypComboBoxChanged"), std::string::npos) << output;
}

TEST_F(OptimizerTest, StartsHiddenWithEveryOptimizerOff)
{
    ASSERT_NE(dock().m_pOptimizeGroupBox, nullptr);
    EXPECT_EQ(dock().m_pOptimizeGroupBox->title(), QStringLiteral("Optimierungs-Assistent"));
    EXPECT_TRUE(dock().m_pOptimizeGroupBox->isHidden());
    // isHidden() looks at a widget's own hide flag, so it is meaningful even though the dock
    // around it may not be on screen. The casts give the list one common element type.
    for (QWidget *widget : {static_cast<QWidget *>(dock().m_pOptimizeTypeBrowserButton),
                            static_cast<QWidget *>(dock().m_pOptimizeTypeComboBox),
                            static_cast<QWidget *>(dock().m_pOptimizeOpacitySlider)})
        EXPECT_TRUE(widget->isHidden());
    EXPECT_FALSE(dock().m_pOptimizeResetButton->isEnabled());
    EXPECT_FALSE(dock().m_pOptimizeAllActiveButton->isChecked());
    EXPECT_FALSE(dock().m_pOptimizeAllInactiveButton->isChecked());
    // The fraction 1 stands at the maximum, not one above it.
    EXPECT_EQ(dock().m_pOptimizeOpacitySlider->GetValueInt(), 100);
    EXPECT_EQ(dock().m_pOptimizeOpacitySlider->GetCenterValueInt(), 100);

    // The order matters as much as the texts: the row number identifies the type.
    const QStringList types = {
        QStringLiteral("Optimierungstyp: natürlich"),       QStringLiteral("Optimierungstyp: brillant"),
        QStringLiteral("Optimierungstyp: fein"),            QStringLiteral("Optimierungstyp: weich"),
        QStringLiteral("Optimierungstyp: intensiv"),        QStringLiteral("Optimierungstyp: gedeckte Farben"),
        QStringLiteral("Optimierungstyp: High Key"),        QStringLiteral("Optimierungstyp: Low Key"),
    };
    GUI::CComboBox *combo = dock().m_pOptimizeTypeComboBox;
    // Fatal on a mismatch, because the loop below indexes types by combo row and would run past
    // its end.
    ASSERT_EQ(combo->count(), types.size());
    for (int i = 0; i < combo->count(); ++i) {
        EXPECT_EQ(combo->itemText(i), types[i]);
        // The rows carry no user data, so nothing but the row index tells the types apart.
        EXPECT_FALSE(combo->itemData(i).isValid()) << i;
    }
    EXPECT_EQ(combo->currentIndex(), 0);

    struct SRow
    {
        Kind kind;
        const char *text;
        const char *low;
        const char *high;
    };
    const SRow rows[] = {
        {Dock::eOptimizeDenoise, "optimale Entrauschung", "schwächer", "stärker"},
        {Dock::eOptimizeGamma, "optimaler Tonwert", "dunkel", "hell"},
        {Dock::eOptimizeContrast, "optimale Klarheit", "schwach", "stark"},
        {Dock::eOptimizeColor, "optimale Dynamik", "gering", "hoch"},
        {Dock::eOptimizeSharpen, "optimale Schärfe", "gering", "hoch"},
    };
    for (const SRow &row : rows) {
        const Dock::SOptimizer &optimizer = Optimizer(row.kind);
        // The table holds UTF-8 literals with umlauts, hence fromUtf8 here and in the label
        // comparison.
        EXPECT_EQ(optimizer.button->text(), QString::fromUtf8(row.text));
        EXPECT_FALSE(optimizer.button->isChecked()) << row.text;
        EXPECT_TRUE(optimizer.slider->isHidden()) << row.text;
        EXPECT_EQ(optimizer.slider->GetValueInt(), 50) << row.text;
        EXPECT_EQ(optimizer.slider->GetCenterValueInt(), 50) << row.text;
        // Only the two end texts: no name, no value.
        EXPECT_EQ(LabelTexts(optimizer.slider), QStringList({QString::fromUtf8(row.low), QString::fromUtf8(row.high)}));
    }
}

TEST_F(OptimizerTest, EntryPointsDoNothing)
{
    // A non-zero trend gives the calls below something to disturb: it must neither turn up in the
    // settings, where the lookup still yields 0, nor be altered by the time it is checked at the
    // end.
    Optimizer(Dock::eOptimizeColor).userTrend = 0.2f;
    dock().OptimizerDataToSettings();
    EXPECT_EQ(dock().GetSingleTrendFromSettings(QStringLiteral("OptimizeColorTrend")), 0.0f);
    dock().EnableOptimizerResetButton();
    dock().RememberOptimizerForBatchProcessing();
    dock().SetAllOptimizerButtonsActive();
    dock().SetAllOptimizerButtonsInActive();
    dock().SetAllActiveInactiveButtonState();
    dock().OptimizerAllTrendsFromSettings();
    dock().SetupOptimizeSlidersByButtons();
    dock().RecoverOptimizerForBatchProcessing();
    EXPECT_FALSE(dock().m_pOptimizeResetButton->isEnabled());
    for (const Dock::SOptimizer &optimizer : dock().m_Optimizers) {
        EXPECT_FALSE(optimizer.button->isChecked());
        EXPECT_EQ(optimizer.slider->GetValueInt(), 50);
    }
    EXPECT_FLOAT_EQ(Optimizer(Dock::eOptimizeColor).userTrend, 0.2f);
    EXPECT_EQ(Recomputes(), 0);
}

TEST(OptimizerGroove, MarksOptimumAndValue)
{
    struct SCase
    {
        float optimum;
        float value;
        const char *stops;
    };
    const SCase cases[] = {
        {0.6f, 0.99f,
         "stop:0 #5f5f5f, stop:0.599000 #5f5f5f, stop:0.600000 #bfbfbf, stop:0.990000 #bfbfbf, "
         "stop:0.991000 #5f5f5f, stop:1 #5f5f5f"},
        {0.7f, 0.5f,
         "stop:0 #5f5f5f, stop:0.499000 #5f5f5f, stop:0.500000 #9f9f9f, stop:0.700000 #9f9f9f, "
         "stop:0.701000 #5f5f5f, stop:1 #5f5f5f"},
        {0.3f, 0.3f, "stop:0 #5f5f5f, stop:0.299000 #5f5f5f, stop:0.300000 #bfbfbf, stop:0.301000 #5f5f5f, stop:1 #5f5f5f"},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(Dock::CalcOptimizeSliderStylesheet(c.optimum, c.value), QString::fromLatin1(c.stops))
            << c.optimum << " " << c.value;
}

// Each setter stores the optimum and places the slider at optimum plus user trend, limited to the
// slider's range. For denoise, 0.6 + 0.5 = 1.1 ends at position 100, while the centre stays at 60.
// The groove marks are limited more tightly, to 0.01 and 0.99, so that 1.1 is drawn at 0.99.
TEST_F(OptimizerTest, OptimumAndTrendPlaceTheSliderAndItsMarks)
{
    struct SCase
    {
        Kind kind;
        // A std::function with the dock as first parameter can hold a pointer to a member
        // function, so one table drives all five setters.
        std::function<void(Dock &, float)> set;
        float optimum;
        float trend;
        int position;
        const char *marks; // optimum and value as they reach the groove
    };
    const SCase cases[] = {
        {Dock::eOptimizeDenoise, &Dock::SetOptimizeDenoiseSliderValueF, 0.6f, 0.5f, 100,
         "stop:0.600000 #bfbfbf, stop:0.990000 #bfbfbf"},
        {Dock::eOptimizeGamma, &Dock::SetOptimizeGammaSliderValueF, 0.7f, -0.2f, 50,
         "stop:0.500000 #9f9f9f, stop:0.700000 #9f9f9f"},
        // An optimum of 0 is marked at 0.01, not on the groove's end.
        {Dock::eOptimizeContrast, &Dock::SetOptimizeContrastSliderValueF, 0.0f, 0.0f, 0,
         "stop:0.010000 #bfbfbf, stop:0.011000"},
        {Dock::eOptimizeColor, &Dock::SetOptimizeColorSliderValueF, 1.0f, 0.0f, 100,
         "stop:0.990000 #bfbfbf, stop:0.991000"},
        {Dock::eOptimizeSharpen, &Dock::SetOptimizeSharpenSliderValueF, 0.25f, 0.25f, 50,
         "stop:0.250000 #bfbfbf, stop:0.500000 #bfbfbf"},
    };
    for (const SCase &c : cases) {
        // The trend must be in place first, since the setter reads it to work out the position.
        Optimizer(c.kind).userTrend = c.trend;
        c.set(dock(), c.optimum);
        const Dock::SOptimizer &optimizer = Optimizer(c.kind);
        EXPECT_FLOAT_EQ(optimizer.optimum, c.optimum);
        EXPECT_EQ(optimizer.slider->GetValueInt(), c.position) << c.optimum;
        EXPECT_EQ(optimizer.slider->GetCenterValueInt(), int(100 * c.optimum)) << c.optimum;
        // A substring match is enough here: the surrounding grey stops are covered by the groove
        // test.
        EXPECT_TRUE(Groove(c.kind).contains(QLatin1String(c.marks))) << Groove(c.kind).toStdString();
    }
    // The setters report nothing.
    EXPECT_EQ(Recomputes(), 0);
}

TEST_F(OptimizerTest, SliderSetsTheTrendAndSwitchingOnRestoresTheStoredTrend)
{
    Dock::SOptimizer &gamma = Optimizer(Dock::eOptimizeGamma);
    dock().SetOptimizeGammaSliderValueF(0.4f);
    gamma.slider->SetValueInt(70);
    // Position and signal together stand in for a user's drag. The trend becomes position minus
    // optimum, 0.70 - 0.40 = 0.30, compared with a tolerance because of float rounding. The count
    // of 1 covers both calls, so they must not recompute twice.
    emit gamma.slider->valueUpdated();
    EXPECT_NEAR(gamma.userTrend, 0.3f, 1e-6f);
    EXPECT_EQ(Recomputes(), 1);

    // The stored and the current trend are kept at different values, 0.1 and 0.3, so that the
    // checks can tell which of them a click brought in.
    gamma.storedTrend = 0.1f;
    gamma.button->click(); // on
    EXPECT_FLOAT_EQ(gamma.userTrend, 0.1f);
    gamma.userTrend = 0.3f;
    gamma.button->click(); // off: the trend stays
    EXPECT_FLOAT_EQ(gamma.userTrend, 0.3f);
    gamma.button->click(); // on again: the stored trend, not the last one
    EXPECT_FLOAT_EQ(gamma.userTrend, 0.1f);
    // One recompute from the slider and one from each of the three clicks; switching off
    // recomputes as well.
    EXPECT_EQ(Recomputes(), 4);

    // Opacity, type, all on and all off only recompute.
    emit dock().m_pOptimizeOpacitySlider->valueUpdated();
    // Captured to compare the slot's trace exactly, which also proves that it ran once for the
    // change. Row 3 differs from the initial row 0; setting the current row again would emit
    // nothing.
    testing::internal::CaptureStdout();
    dock().m_pOptimizeTypeComboBox->setCurrentIndex(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OrvPostProcessingDockWidget::optimizeTypComboBoxChanged()\n");
    dock().m_pOptimizeAllActiveButton->click();
    dock().m_pOptimizeAllInactiveButton->click();
    // The 4 from above plus opacity, type, all on and all off.
    EXPECT_EQ(Recomputes(), 8);
    // Compared by address: gamma alone is on, from its own third click. The all-on and all-off
    // buttons have switched no optimizer.
    for (const Dock::SOptimizer &optimizer : dock().m_Optimizers)
        EXPECT_EQ(optimizer.button->isChecked(), &optimizer == &gamma);
}

TEST_F(OptimizerTest, ResetDeletesTheFileAndReturnsEverySliderToItsOptimum)
{
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    dock().SetInitialUserPath(user.path() + QLatin1Char('/'));
    const QString file = user.filePath(QStringLiteral("optimizer.ini"));

    struct SCase
    {
        const char *name;
        bool postProcessingView;
        int recomputes;
    };
    const SCase cases[] = {{"post-processing stage", true, 1}, {"exposure stage", false, 0}};
    for (const SCase &c : cases) {
        // The host is not handed to the dock; its existence is enough for the dock to see the
        // chosen view. A fresh one per pass keeps the cases apart.
        CFakeDockHost host;
        host.postProcessingView = c.postProcessingView;
        {
            // The inner scope closes the file before the reset; some platforms refuse to delete a
            // file that is still open.
            QFile ini(file);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        }
        for (size_t k = 0; k < dock().m_Optimizers.size(); ++k) {
            Dock::SOptimizer &optimizer = dock().m_Optimizers[k];
            optimizer.userTrend = 0.2f;
            optimizer.storedTrend = 0.1f;
            // Every optimizer gets its own optimum, 0.1, 0.2 and so on, so a slider reset to
            // another one's optimum would be noticed.
            optimizer.optimum = 0.1f * float(k + 1);
        }
        // The recompute counter runs on across the cases, so each case compares the difference.
        const int before = Recomputes();
        dock().OptimizeReset();
        EXPECT_FALSE(QFile::exists(file)) << c.name;
        for (size_t k = 0; k < dock().m_Optimizers.size(); ++k) {
            const Dock::SOptimizer &optimizer = dock().m_Optimizers[k];
            EXPECT_EQ(optimizer.userTrend, 0.0f);
            EXPECT_EQ(optimizer.storedTrend, 0.0f);
            // With the trend gone the position follows from the optimum alone: k = 0 gives
            // int(10.1) = 10, k = 1 gives int(20.2) = 20.
            EXPECT_EQ(optimizer.slider->GetValueInt(), int(101 * 0.1f * float(k + 1))) << k;
        }
        EXPECT_EQ(Recomputes() - before, c.recomputes) << c.name;
    }
    // A missing file is no error.
    dock().OptimizeReset();
}

TEST_F(OptimizerTest, ResetWithoutAUserFolderDeletesNothing)
{
    // Without a per-user folder the file name would point into the working
    // folder, which is not the program's.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString before = QDir::currentPath();
    // From here on a relative name such as the one below resolves inside the temporary folder,
    // which is where a reset without a user path would look.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    {
        QFile ini(QStringLiteral("optimizer.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    }
    dock().SetInitialUserPath(QString());
    dock().OptimizeReset();
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("optimizer.ini"))));
    // Leaves the folder before the QTemporaryDir goes out of scope, since a current working folder
    // cannot be removed on every platform.
    QDir::setCurrent(before);
}

TEST_F(OptimizerTest, ResetButtonAsksFirst)
{
    CFakeDockHost host;
    for (const bool yes : {false, true}) {
        Optimizer(Dock::eOptimizeDenoise).userTrend = 0.3f;
        const int before = Recomputes();
        // Must be armed before the slot runs: the question box blocks in its own event loop, and
        // the answer has to come from inside it. The button is found by its German caption.
        TestModal::CShownWindows<QMessageBox> driver([yes](QMessageBox &box) {
            EXPECT_EQ(box.text(), QStringLiteral("Sollen alle Trends gelöscht werden?"));
            for (QAbstractButton *button : box.buttons())
                if (button->text() == (yes ? QStringLiteral("Ja") : QStringLiteral("Nein")))
                    button->click();
        }, TestModal::eFirst);
        // The button is disabled in the hidden area; its slot is what a
        // click would run.
        dock().optimizeResetButtonClicked();
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(driver.Title(), QStringLiteral("Alle Trends löschen?"));
        // An exact comparison is right: a declined reset leaves the assigned 0.3f untouched, a
        // confirmed one assigns zero.
        EXPECT_EQ(Optimizer(Dock::eOptimizeDenoise).userTrend, yes ? 0.0f : 0.3f);
        EXPECT_EQ(Recomputes() - before, yes ? 1 : 0);
    }

    // With the safety questions switched off the reset acts at once.
    OrvOptionsWindow options;
    {
        // Signals are blocked so that unticking the box changes its state without running whatever
        // the options window has connected to it.
        const QSignalBlocker quiet(options.m_pAutoSafeBoxCheckBox);
        options.m_pAutoSafeBoxCheckBox->setChecked(false);
    }
    Optimizer(Dock::eOptimizeDenoise).userTrend = 0.3f;
    // Should a box appear after all, it is rejected at once, so the test fails on the count
    // instead of hanging in a modal loop.
    TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) { box.reject(); }, TestModal::eFirst);
    dock().optimizeResetButtonClicked();
    // Gives a box that was merely queued the chance to appear before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(driver.Shown(), 0);
    EXPECT_EQ(Optimizer(Dock::eOptimizeDenoise).userTrend, 0.0f);
}

// ---- the type browser --------------------------------------------------------

class OptimizerBrowserTest : public OptimizerTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first because the connection below needs the dock.
        OptimizerTest::SetUp();
        m_host.browser = &m_browser;
        // Every recompute leaves a 160 x 120 result (large enough for a
        // tile to be hit while it grows in) whose high bytes tell the type
        // row it was computed for.
        QObject::connect(m_dock.get(), &Dock::updateCurrentPostProcessing, [this] {
            const int row = dock().m_pOptimizeTypeComboBox->currentIndex();
            // Emptied first, so a row without a result leaves no data instead of the previous
            // row's picture.
            m_host.result.data.clear();
            if (m_bResults && row >= m_iFirstRowWithResult) {
                m_host.result.width = 160;
                m_host.result.height = 120;
                // Three 16-bit samples per pixel. Row 2 gives 3 * 4096 + 255 = 0x30FF, whose high
                // byte is 0x30 = 48; the low byte 0xFF would show up if the wrong half were taken.
                // The largest value, for row 7, is 33023 and still fits.
                m_host.result.data.assign(160 * 120 * 3, static_cast<unsigned short>((row + 1) * 4096 + 255));
            }
            // Logged whether or not a result was left, so m_Rows is the full order of
            // computations.
            m_Rows << row;
        });
    }

    // Acts on the browser once it is shown, from inside its own loop; a
    // browser the action leaves open is failed and closed.
    void WhenShown(const std::function<void(OrvAlgorithmBrowser &)> &action)
    {
        // Arms the driver and returns; the lambda runs later, when the browser appears. It stays
        // armed until m_Shown is reset.
        m_Shown.emplace(
            [this, action](OrvAlgorithmBrowser &) {
                ++m_iShown;
                // Everything is copied before the action runs, because the tiles are gone once the
                // browser run has ended.
                m_iTiles = m_browser.m_iNumImages;
                m_Captions = m_browser.m_NameList;
                m_iMarked = m_browser.m_iMarkedIndex;
                m_bReducedWhileShown = COptions::getInstance()->m_bUsePreviewBuffers;
                const OrvAlgorithmBrowser::STile tile = m_browser.Tile(2);
                m_iTile2Width = tile.width;
                // -1 cannot be a picture byte, so it stands for a tile without a picture.
                m_iTile2Byte = tile.picture ? tile.picture[0] : -1;
                action(m_browser);
                if (m_browser.isVisible()) {
                    // An open browser would keep the dock's slot from returning, so the test is
                    // failed here and the browser closed.
                    ADD_FAILURE() << "the action left the browser open";
                    m_browser.reject();
                }
            },
            TestModal::eFirst);
    }

    // Runs the browser with both optimizers the comparison needs already on.
    void Run(const std::function<void(OrvAlgorithmBrowser &)> &action)
    {
        // With both on, the dock does not ask its question first. setChecked() does not emit
        // clicked(), and these two switches add no recompute to m_Rows.
        for (Dock::EOptimizer kind : {Dock::eOptimizeGamma, Dock::eOptimizeContrast})
            Optimizer(kind).button->setChecked(true);
        WhenShown(action);
        // Returns when the browser has closed; the action has run by then.
        dock().optimizeTypBrowserButtonClicked();
        m_Shown.reset();
    }

    // Points at the tile until the browser shows it hovered (tiles grow in
    // over the first frames), then double-clicks.
    static void DoubleClickTile(OrvAlgorithmBrowser &browser, int tile)
    {
        QPoint centre;
        // The rectangle is fetched anew each frame because it changes while the tile grows, and
        // calcView() advances the view by hand in place of a timer. The limit of 50 frames keeps a
        // tile that never becomes hovered from looping forever.
        for (int frame = 0; frame < 50 && browser.HoverIndex() != tile; ++frame) {
            centre = browser.TileRect(tile).center();
            TestInput::SendMouse(browser.ViewLabel(), QEvent::MouseMove, centre);
            browser.calcView();
        }
        TestInput::SendMouse(browser.ViewLabel(), QEvent::MouseButtonDblClick, centre);
    }

    CFakeDockHost m_host;
    OrvAlgorithmBrowser m_browser{nullptr, QSize(800, 600)};
    // Optional because the driver is armed for one run at a time and has to be removable before
    // the fixture ends.
    std::optional<TestModal::CShownWindows<OrvAlgorithmBrowser>> m_Shown;
    bool m_bResults = true;
    int m_iFirstRowWithResult = 0;
    QList<int> m_Rows;
    int m_iShown = 0;
    int m_iTiles = -1;
    QStringList m_Captions;
    // Starts at -9 because -1 is a real answer, meaning no tile is marked; likewise the tile count
    // starts at -1 because 0 is one.
    int m_iMarked = -9;
    bool m_bReducedWhileShown = false;
    int m_iTile2Width = -1;
    int m_iTile2Byte = -1;
};

TEST_F(OptimizerBrowserTest, ShowsOneTilePerTypeAndAppliesOrRestores)
{
    struct SCase
    {
        const char *name;
        bool previewBuffers;
        std::function<void(OrvAlgorithmBrowser &)> action;
        int row;            // the type row afterwards
        bool reducedAfter;  // preview buffers afterwards
        // Starting from the full preview, going back means switching the mode button, and the dock
        // adds no recompute of its own. If the reduced preview was already on, there is nothing to
        // switch and the dock recomputes the final row itself.
        int finalRecompute; // the recompute after the browser (1) or none (0)
    };
    const SCase cases[] = {
        {"double click on tile 2", false, [](OrvAlgorithmBrowser &b) { DoubleClickTile(b, 2); }, 2, false, 0},
        {"double click, reduced preview", true, [](OrvAlgorithmBrowser &b) { DoubleClickTile(b, 2); }, 2, true, 1},
        {"Escape", false, [](OrvAlgorithmBrowser &b) { TestInput::SendKey(&b, Qt::Key_Escape); }, 3, false, 0},
        // A new project closes the browser: the last variant and the
        // reduced preview stay.
        {"closed by the program", false, [](OrvAlgorithmBrowser &b) { b.CloseControlled(); }, 7, true, 0},
    };
    for (const SCase &c : cases) {
        AddPreview(c.previewBuffers);
        // Row 3 makes the outcomes distinguishable: 2 is the double-clicked type, 3 the restored
        // one and 7 the last variant computed.
        dock().m_pOptimizeTypeComboBox->SetCurrentIndex(3, true);
        // Cleared after the row change, so the log holds the browser run alone.
        m_Rows.clear();
        m_iShown = 0;
        Run(c.action);

        EXPECT_EQ(m_iShown, 1) << c.name;
        EXPECT_EQ(m_iTiles, 8) << c.name;
        ASSERT_EQ(m_Captions.size(), 8) << c.name;
        EXPECT_EQ(m_Captions.front(), QStringLiteral("Optimierungstyp: natürlich"));
        EXPECT_EQ(m_Captions.back(), QStringLiteral("Optimierungstyp: Low Key"));
        EXPECT_EQ(m_iMarked, 3) << c.name;
        // Holds for the cases that start with the full preview too: the dock switches to the
        // reduced buffers for the variants.
        EXPECT_TRUE(m_bReducedWhileShown) << c.name;
        // Tile 2 is the result of type row 2, high bytes only.
        EXPECT_EQ(m_iTile2Width, 160);
        EXPECT_EQ(m_iTile2Byte, 3 * 16);

        QList<int> expected = {0, 1, 2, 3, 4, 5, 6, 7};
        if (c.finalRecompute)
            expected << c.row;
        EXPECT_EQ(m_Rows, expected) << c.name;
        EXPECT_EQ(dock().m_pOptimizeTypeComboBox->currentIndex(), c.row) << c.name;
        EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, c.reducedAfter) << c.name;
        EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0) << c.name;
        // The browser keeps no tile of a finished run.
        EXPECT_EQ(m_browser.Tile(2).picture, nullptr);
    }
}

TEST_F(OptimizerBrowserTest, AsksToSwitchTonalValueAndClarityOn)
{
    // Declining has to come first: it leaves both optimizers off, so the second pass is asked
    // again. After an accepted pass they would be on and no question would appear.
    for (const bool yes : {false, true}) {
        m_Rows.clear();
        TestModal::CShownWindows<QMessageBox> driver([yes](QMessageBox &box) {
            for (QAbstractButton *button : box.buttons())
                if (button->text() == (yes ? QStringLiteral("Ja") : QStringLiteral("Nein")))
                    button->click();
        }, TestModal::eFirst);
        // Armed in the declined pass as well, where it must not fire; the count of 1 after the
        // loop covers both passes.
        WhenShown([](OrvAlgorithmBrowser &b) { TestInput::SendKey(&b, Qt::Key_Escape); });
        dock().optimizeTypBrowserButtonClicked();
        m_Shown.reset();
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(driver.Title(), QStringLiteral("Optimierungen einschalten?"));
        EXPECT_EQ(Optimizer(Dock::eOptimizeGamma).button->isChecked(), yes);
        EXPECT_EQ(Optimizer(Dock::eOptimizeContrast).button->isChecked(), yes);
        EXPECT_FALSE(Optimizer(Dock::eOptimizeDenoise).button->isChecked());
        // Declined: nothing was computed. Accepted: the two switches, the
        // eight variants and the restored type.
        EXPECT_EQ(m_Rows.size(), yes ? 11 : 0);
    }
    EXPECT_EQ(m_iShown, 1);
}

TEST_F(OptimizerBrowserTest, TypesWithoutAResultGetNoTile)
{
    // Rows 0 and 1 leave no result (as in the exposure stage): the browser
    // shows the six others, and its tiles lead back to their rows.
    m_iFirstRowWithResult = 2;
    dock().m_pOptimizeTypeComboBox->SetCurrentIndex(3, true);
    // Tile 0 belongs to row 2 here, so a dock that took the tile number for the row would select
    // row 0 instead.
    Run([](OrvAlgorithmBrowser &b) { DoubleClickTile(b, 0); });
    EXPECT_EQ(m_iTiles, 6);
    ASSERT_EQ(m_Captions.size(), 6);
    EXPECT_EQ(m_Captions.front(), QStringLiteral("Optimierungstyp: fein"));
    // The mark is a tile index too: the current row 3 is the second row with a result, hence tile
    // 1.
    EXPECT_EQ(m_iMarked, 1);
    // Tile 2 shows row 4, whose high byte is (4 + 1) * 16 = 80.
    EXPECT_EQ(m_iTile2Byte, 5 * 16);
    EXPECT_EQ(dock().m_pOptimizeTypeComboBox->currentIndex(), 2);
    EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0);
}

// Without any result (no picture) the browser is shown empty, as the film
// browser is; closed, it restores the type that was current.
TEST_F(OptimizerBrowserTest, WithoutAResultTheBrowserShowsNoTile)
{
    m_bResults = false;
    dock().m_pOptimizeTypeComboBox->SetCurrentIndex(5, true);
    Run([](OrvAlgorithmBrowser &b) { b.close(); });
    EXPECT_EQ(m_iShown, 1);
    // Zero rather than the initial -1 proves that the recording ran and the browser really was
    // empty.
    EXPECT_EQ(m_iTiles, 0);
    EXPECT_TRUE(m_Captions.isEmpty());
    EXPECT_EQ(m_iMarked, -1);
    EXPECT_EQ(m_browser.m_iSelectedIndex, -1);
    // All eight rows are tried although none yields a picture, then the restored row 5 is
    // computed. The list starts at 0, so neither selecting row 5 beforehand nor switching the two
    // optimizers on was logged.
    EXPECT_EQ(m_Rows, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 5}));
    EXPECT_EQ(dock().m_pOptimizeTypeComboBox->currentIndex(), 5);
    EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0);

    // Without a browser nothing happens at all.
    m_host.browser = nullptr;
    // The first run's rows must go, or the emptiness check would say nothing. Both optimizers are
    // still on from Run, so no question box comes up.
    m_Rows.clear();
    dock().optimizeTypBrowserButtonClicked();
    EXPECT_TRUE(m_Rows.isEmpty());
}

} // namespace
