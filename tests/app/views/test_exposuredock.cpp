// The exposure dock and its group box: what the box shows of the series'
// first exposure, the refused switch-off of the last active exposure, the
// thumbnails' single selection, the weight presets and their project key.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvexposuregroupbox.h"
#include "app/views/orvexposurelabel.h"
#include "engine/core/inifile.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An exposure of w x h with plain grey buffers (picture and weight maps).
CExposure *MakeExposure(const QString &name, int w = 64, int h = 48)
{
    // CreateBuffer takes no arguments, so the picture and preview sizes go into the exposure
    // first. The fills below rely on both buffers then holding w x h x 3 values of 16 bits.
    auto *e = new CExposure;
    e->m_iWidth = w;
    e->m_iHeight = h;
    e->m_iPreviewWidth = w;
    e->m_iPreviewHeight = h;
    // A fatal assertion needs a function without a return value, so a failure is only recorded
    // here and the null checks below keep the fills from writing through a missing buffer.
    EXPECT_TRUE(e->CreateBuffer());
    // At the default 64 x 48 the fill writes 64 x 48 x 3 = 9216 values. The cast comes first, so
    // the whole product is computed as size_t and not as int.
    if (e->m_pusBuffer)
        std::fill_n(e->m_pusBuffer, static_cast<size_t>(w) * h * 3, uint16_t{30000});
    if (e->m_pusPreviewBuffer)
        std::fill_n(e->m_pusPreviewBuffer, static_cast<size_t>(w) * h * 3, uint16_t{30000});
    e->m_sFileName = name;
    return e;
}

// Builds a shown dock without a main window: callbacks stand in for the window, and each test
// drives the dock and its box directly. A test that reads the box calls UpdateDisplay after
// MakeSeries, because MakeSeries itself never tells the dock about the new series.
class ExposureDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The spies record the exposure the signals name.
        qRegisterMetaType<CExposure *>();
        m_pDock = std::make_unique<OrvExposureDockWidget>(QStringLiteral("Belichtungsreihe"), nullptr);
        // The pointer is fetched again on each call, so the dock follows when a test replaces the
        // series. It is null until a test has made one.
        m_pDock->m_fnSeries = [this] { return m_pSeries.get(); };
        // The callback only counts and deselects nothing. Where a thumbnail loses its check mark
        // in a test, that is not the work of this callback.
        m_pDock->m_fnClearSelectedStates = [this] { ++m_iClears; };
        // A child widget counts as visible only while its parents are shown, and several tests
        // check isVisible on parts of the box.
        m_pDock->show();
    }

    // A series (no document) of n exposures with the given weights; the
    // first is the master.
    void MakeSeries(const std::vector<float> &weights)
    {
        // Assigning the new series destroys the one before it, so exposure pointers taken earlier
        // must not be used after this call.
        m_pSeries = std::make_unique<CExposureSeries>(false);
        for (size_t i = 0; i < weights.size(); ++i) {
            // Names count from 1 while positions count from 0: the exposure at position 0 is
            // IMG_1.jpg, the title the tests expect.
            CExposure *e = MakeExposure(QStringLiteral("IMG_%1.jpg").arg(i + 1));
            e->m_fGlobalWeight = weights[i];
            m_pSeries->AddExposure(e);
        }
        // Taking the first element needs a filled container, so the weights passed in must hold at
        // least one value.
        m_pSeries->SetMaster(m_pSeries->m_vecExposures.first());
    }

    // Looks up position 0 anew on each call. After an exchange of exposures it names a different
    // one, so a test that needs a fixed exposure keeps its own pointer.
    CExposure *First() const { return m_pSeries->m_vecExposures.first(); }
    OrvExposureGroupBox &Box() const { return *m_pDock->GroupBox(); }

    // Sends a press and a release of the left button to the middle of the widget, which works for
    // the small thumbnails whatever their size.
    static void Click(QWidget *widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // Members are destroyed in reverse order, so the dock goes first, while the series its
    // callback returns still exists. Swapping these two declarations would turn that round.
    std::unique_ptr<CExposureSeries> m_pSeries;
    std::unique_ptr<OrvExposureDockWidget> m_pDock;
    // Calls of the clear callback since SetUp; a fresh fixture per test starts it at 0.
    int m_iClears = 0;
};

// The state before any series is shown: the box is disabled, has no check mark and holds no
// exposure, yet the combo already stands on a preset.
TEST_F(ExposureDockTest, ConstructionSelectsEqualWeightsInAHiddenPresetBox)
{
    GUI::CComboBox *combo = m_pDock->PresetComboBox();
    ASSERT_EQ(combo->count(), OrvExposureDockWidget::eWP_COUNT);
    EXPECT_EQ(combo->currentIndex(), OrvExposureDockWidget::eWP_EQUAL);
    // The first half holds when the combo itself is hidden, the second also when a parent between
    // it and the dock is. Either way the user does not see it.
    EXPECT_TRUE(combo->isHidden() || !combo->isVisibleTo(m_pDock.get()));
    EXPECT_FALSE(Box().isEnabled());
    EXPECT_FALSE(Box().isCheckable());
    EXPECT_EQ(Box().GetExposure(), nullptr);
    QString info;
    m_pDock->GetInfoText(info);
    EXPECT_EQ(info, QStringLiteral("OrvExposureDockWidget acutix"));
}

TEST_F(ExposureDockTest, ShowsTheFirstExposureAndTheSeriesSizeInTheTitle)
{
    MakeSeries({0.25f, 0.5f, 0.75f});
    // Set before UpdateDisplay, because that call is what carries the exposure's values into the
    // sliders.
    First()->m_fExposureValue = 0.75f;
    m_pDock->UpdateDisplay(m_pSeries.get(), false);

    EXPECT_EQ(Box().GetExposure(), First());
    // The title counts the whole series of three, but just one exposure gets a box.
    EXPECT_EQ(m_pDock->ShownExposures(), 1);
    EXPECT_EQ(m_pDock->windowTitle(), QStringLiteral("Belichtungsreihe mit 3 Bild(ern)"));
    EXPECT_TRUE(Box().isVisible());
    EXPECT_TRUE(Box().isChecked());
    EXPECT_EQ(Box().title(), QStringLiteral("IMG_1.jpg"));
    EXPECT_TRUE(Box().m_pMasterLabel->isVisible());
    EXPECT_FALSE(Box().m_pDeleteButton->isVisible()); // the master is not removed here
    EXPECT_FALSE(Box().m_pSyntheticCheckBox->isVisible());
    // The weight slider works in hundredths, so the first weight of 0.25 stands at 25.
    EXPECT_EQ(Box().m_pGlobalWeightSlider->GetValueInt(), 25);
    EXPECT_EQ(Box().m_pExposureValueSlider->GetValueInt(), 50); // -100 + trunc(201 x 0.75)
    EXPECT_FALSE(Box().m_pPictureLabel->pixmap().isNull());
    EXPECT_FALSE(Box().m_pWeightmapLabel->pixmap().isNull());

    // Pictures only: the box keeps its exposure and controls.
    CExposure *second = m_pSeries->m_vecExposures[1];
    // The second argument asks for pictures only. Handing over a different exposure shows that the
    // box does not adopt it in that mode.
    Box().SetExposure(second, true);
    EXPECT_EQ(Box().GetExposure(), First());
    EXPECT_EQ(Box().title(), QStringLiteral("IMG_1.jpg"));

    // A null series with pictures only changes nothing; without it, the box
    // empties and hides and the title has no number.
    m_pDock->UpdateDisplay(nullptr, true);
    EXPECT_EQ(Box().GetExposure(), First());
    m_pDock->UpdateDisplay(nullptr, false);
    EXPECT_EQ(Box().GetExposure(), nullptr);
    EXPECT_FALSE(Box().isVisible());
    EXPECT_FALSE(Box().isCheckable());
    EXPECT_TRUE(Box().title().isEmpty());
    EXPECT_TRUE(Box().m_pPictureLabel->pixmap().isNull());
    EXPECT_EQ(m_pDock->windowTitle(), QStringLiteral("Belichtungsreihe"));
}

// The user unchecks the box's title check mark (space on the focused box):
// the last active exposure is checked again silently.
TEST_F(ExposureDockTest, TheLastActiveExposureCannotBeSwitchedOff)
{
    struct SCase
    {
        const char *name;
        bool secondActive;
        bool emitted;
    };
    const SCase cases[] = {
        {"another exposure is active", true, true},
        {"the shown exposure is the only active one", false, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        MakeSeries({0.5f, 0.5f});
        // Only the second exposure is changed. The first stays active as created, which the check
        // of the box below confirms, so this flag alone decides whether another active exposure
        // remains.
        m_pSeries->m_vecExposures[1]->m_bActive = c.secondActive;
        m_pDock->UpdateDisplay(m_pSeries.get(), false);
        // Space toggles the check mark, so the box must start checked for the key press to be a
        // switch-off.
        ASSERT_TRUE(Box().isChecked());
        // Created after UpdateDisplay and anew for each case, so it counts nothing but the signals
        // of the key press.
        QSignalSpy activate(&Box(), &OrvExposureGroupBox::activateExposure);

        QTest::keyClick(&Box(), Qt::Key_Space);

        EXPECT_EQ(activate.count(), c.emitted ? 1 : 0);
        // With a second active exposure the box stays unchecked. Without one it is checked again,
        // and no receiver hears of the attempt.
        EXPECT_EQ(Box().isChecked(), !c.emitted);
        // The arguments are read only in the case that emits, since an empty spy has no first
        // entry.
        if (c.emitted) {
            EXPECT_EQ(activate.first().at(0).value<CExposure *>(), First());
            EXPECT_FALSE(activate.first().at(1).toBool());
        }
    }
}

// Clicks the picture, then the map, then the map again. The second click moves the selection over
// and the third removes it, so having no thumbnail checked is a valid state.
TEST_F(ExposureDockTest, AtMostOneThumbnailIsChecked)
{
    MakeSeries({0.5f, 0.5f});
    m_pDock->UpdateDisplay(m_pSeries.get(), false);
    QSignalSpy colour(&Box(), &OrvExposureGroupBox::displayExposureColour);
    QSignalSpy weightmap(&Box(), &OrvExposureGroupBox::displayExposureWeightmap);
    OrvExposureLabel *picture = Box().m_pPictureLabel;
    OrvExposureLabel *map = Box().m_pWeightmapLabel;

    Click(picture);
    EXPECT_TRUE(picture->m_bChecked);
    EXPECT_FALSE(map->m_bChecked);
    EXPECT_TRUE(Box().IsSelected());

    Click(map);
    EXPECT_FALSE(picture->m_bChecked);
    EXPECT_TRUE(map->m_bChecked);

    Click(map);
    EXPECT_FALSE(picture->m_bChecked);
    EXPECT_FALSE(map->m_bChecked);
    EXPECT_FALSE(Box().IsSelected());

    // One click on the picture and two on the map: the click that deselects is reported like the
    // one that selects.
    EXPECT_EQ(colour.count(), 1);
    EXPECT_EQ(weightmap.count(), 2);
    EXPECT_EQ(weightmap.last().at(0).value<CExposure *>(), First());
    // All three clicks ask the window to clear the other selections, including the one that ends
    // with nothing selected.
    EXPECT_EQ(m_iClears, 3);

    // Nothing is selected at this point, so the first call covers clearing an empty selection and
    // the second, after a click, a real one.
    m_pDock->ClearAllSelectedStates(m_pSeries.get());
    Click(picture);
    m_pDock->ClearAllSelectedStates(m_pSeries.get());
    EXPECT_FALSE(Box().IsSelected());
}

// Choosing a preset sets the weights of the series, shows the first one and
// hands it to the window marked as a preset's weight; the mark never stays
// in the exposure.
TEST_F(ExposureDockTest, PresetsSetTheWeightsOfTheSeries)
{
    // The weights expected after the preset ran, and the first of them in slider hundredths, such
    // as 0.2 as 20.
    struct SCase
    {
        int index;
        float first;
        float second;
        int slider;
    };
    // Both cases start from 0.2 and 0.9. Custom keeps these weights, while equal sets both to 0.5.
    const SCase cases[] = {
        {OrvExposureDockWidget::eWP_CUSTOM, 0.2f, 0.9f, 20},
        {OrvExposureDockWidget::eWP_EQUAL, 0.5f, 0.5f, 50},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.index);
        MakeSeries({0.2f, 0.9f});
        m_pDock->UpdateDisplay(m_pSeries.get(), false);
        // Qt's combo box reports a change only when the index really differs, so the combo is
        // first moved elsewhere: a case at index 0 starts from 1, any other from 0.
        m_pDock->ResetPresetToIndex(c.index == 0 ? 1 : 0);
        // Two values are recorded per signal: the weight stored in the exposure at that moment,
        // which carries the mark, and the weight passed as the argument.
        std::vector<float> markSeen;
        std::vector<float> handed;
        // The lambda refers to vectors that end with this pass of the loop, while the box lives
        // on. The connection is kept so that it can be cut before the next pass.
        const QMetaObject::Connection receiver =
            QObject::connect(&Box(), &OrvExposureGroupBox::globalWeightChanged, [&](CExposure *e, float weight) {
                // Has to be read inside the receiver, because the real weight is back in the
                // exposure once the preset has finished.
                markSeen.push_back(e->m_fGlobalWeight);
                handed.push_back(weight);
            });

        // The signals run directly within this call, so all effects of the preset are in place
        // when it returns.
        m_pDock->PresetComboBox()->setCurrentIndex(c.index);
        QObject::disconnect(receiver);

        EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), c.index);
        EXPECT_FLOAT_EQ(First()->m_fGlobalWeight, c.first);
        EXPECT_FLOAT_EQ(m_pSeries->m_vecExposures[1]->m_fGlobalWeight, c.second);
        EXPECT_EQ(Box().m_pGlobalWeightSlider->GetValueInt(), c.slider);
        // Stops the test when no signal came, as the two lines below read element 0.
        ASSERT_EQ(handed.size(), 1u);
        // The mark is -1, outside the weights used here and exactly representable, so a plain
        // comparison will do.
        EXPECT_EQ(markSeen[0], -1.0f);
        EXPECT_FLOAT_EQ(handed[0], c.slider / 100.0f);
    }
}

// Covers two empty situations: no series at all, where the callback returns null, and then a
// series without exposures. The handler is called directly because the combo already stands on
// equal, and choosing it again would emit nothing.
TEST_F(ExposureDockTest, PresetWithoutSeriesChangesNothing)
{
    QSignalSpy weight(&Box(), &OrvExposureGroupBox::globalWeightChanged);
    m_pDock->comboBoxIndexChanged(OrvExposureDockWidget::eWP_EQUAL);
    m_pSeries = std::make_unique<CExposureSeries>(false);
    m_pDock->comboBoxIndexChanged(OrvExposureDockWidget::eWP_EQUAL);
    EXPECT_EQ(weight.count(), 0);
}

// A weight the user sets arrives without the preset's mark; the window then
// puts the combo on "custom" silently, so no preset recomputes the weights.
TEST_F(ExposureDockTest, AManualWeightPutsTheComboOnCustomWithoutItsHandler)
{
    MakeSeries({0.3f, 0.8f});
    m_pDock->UpdateDisplay(m_pSeries.get(), false);
    ASSERT_EQ(m_pDock->PresetComboBox()->currentIndex(), OrvExposureDockWidget::eWP_EQUAL);
    std::vector<float> weightsAtSignal;
    // This receiver plays the window's part: it tells a preset's signal from a user's by the
    // weight stored in the exposure and resets the combo only for the user's.
    QObject::connect(&Box(), &OrvExposureGroupBox::globalWeightChanged, m_pDock.get(), [&](CExposure *e, float) {
        weightsAtSignal.push_back(e->m_fGlobalWeight);
        if (e->m_fGlobalWeight != -1.0f)
            m_pDock->ResetPresetToIndex(OrvExposureDockWidget::eWP_CUSTOM);
    });
    // Watches the combo from here on, so that a reset which is not silent would be counted.
    QSignalSpy comboChanged(m_pDock->PresetComboBox(), &QComboBox::currentIndexChanged);

    // Acts like a single step of the slider by the user, without depending on where its handle is
    // drawn.
    Box().m_pGlobalWeightSlider->TriggerAction(QAbstractSlider::SliderSingleStepAdd);

    ASSERT_EQ(weightsAtSignal.size(), 1u);
    // The exposure still holds 0.3 while the signal runs. The slider's weight comes as the
    // argument, which this receiver ignores.
    EXPECT_FLOAT_EQ(weightsAtSignal[0], 0.3f);
    EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), OrvExposureDockWidget::eWP_CUSTOM);
    EXPECT_EQ(comboChanged.count(), 0);
    EXPECT_FLOAT_EQ(m_pSeries->m_vecExposures[1]->m_fGlobalWeight, 0.8f); // no preset ran
}

// Calls the slots directly on an empty box. The slider slots stay quiet, but delete still emits,
// so a receiver of deleteExposure has to cope with a null exposure.
TEST_F(ExposureDockTest, WithoutAnExposureTheSlidersAreSilentAndDeleteNamesNone)
{
    QSignalSpy weight(&Box(), &OrvExposureGroupBox::globalWeightChanged);
    QSignalSpy value(&Box(), &OrvExposureGroupBox::synExposureValueChanged);
    QSignalSpy removed(&Box(), &OrvExposureGroupBox::deleteExposure);
    Box().sliderWeightValueChanged();
    Box().sliderSynExposureValueChanged();
    Box().deleteClicked();
    EXPECT_EQ(weight.count(), 0);
    EXPECT_EQ(value.count(), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(0).value<CExposure *>(), nullptr);
    EXPECT_EQ(m_iClears, 1);
}

TEST_F(ExposureDockTest, TheExposureValueSliderReportsItsFraction)
{
    MakeSeries({0.5f, 0.5f});
    m_pDock->UpdateDisplay(m_pSeries.get(), false);
    QSignalSpy value(&Box(), &OrvExposureGroupBox::synExposureValueChanged);
    Box().m_pExposureValueSlider->TriggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_EQ(value.count(), 1);
    EXPECT_EQ(value.first().at(0).value<CExposure *>(), First());
    EXPECT_FLOAT_EQ(value.first().at(1).toFloat(), 1.0f);
}

// Only the box's first place exists: moving it down exchanges the first two
// exposures and fuses with force; up changes nothing.
TEST_F(ExposureDockTest, MovingTheBoxExchangesExposuresAndFusesAgain)
{
    MakeSeries({0.5f, 0.5f});
    // The pointers are taken before the move, because positions 0 and 1 name other exposures
    // afterwards.
    CExposure *first = m_pSeries->m_vecExposures[0];
    CExposure *second = m_pSeries->m_vecExposures[1];
    std::vector<bool> fused;
    // Records the argument and fuses nothing, so the length of the vector is the number of forced
    // updates.
    m_pDock->m_fnUpdateHDRForced = [&](bool redraw) { fused.push_back(redraw); };
    EXPECT_EQ(m_pDock->GetGroupboxIndexByPointer(&Box()), 0);
    EXPECT_EQ(m_pDock->GetGroupboxIndexByPointer(nullptr), -1);

    // The box stands at place 0 with nothing above it, so no exchange happens and no fusing is
    // asked for.
    Box().upButtonClicked();
    EXPECT_TRUE(fused.empty());
    Box().downButtonClicked();
    EXPECT_EQ(m_pSeries->m_vecExposures[0], second);
    EXPECT_EQ(m_pSeries->m_vecExposures[1], first);
    // Comparing the whole vector checks two things at once: exactly one update was asked for, and
    // with true as its argument.
    EXPECT_EQ(fused, std::vector<bool>{true});
}

// Saves with one dock and loads with another, passing the value through a real file on disk.
TEST_F(ExposureDockTest, ProjectKeyRoundTrip)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("p.acutixProject"));
    m_pDock->ResetPresetToIndex(OrvExposureDockWidget::eWP_CONGRUENCE);
    CIniFile written;
    ASSERT_TRUE(m_pDock->SaveProject(written, folder.path()));
    ASSERT_TRUE(written.Write(path));

    CIniFile read;
    ASSERT_TRUE(read.Read(path));
    // The preset is stored as its index in text form; congruence is 3.
    EXPECT_EQ(read.Value(OrvExposureDockWidget::kPresetKey).toString(), QStringLiteral("3"));
    // A new dock starts on equal, so congruence can only have come from the project. It has no
    // callbacks set, and loading must work without them.
    OrvExposureDockWidget other(QStringLiteral("Belichtungsreihe"), nullptr);
    QSignalSpy changed(other.PresetComboBox(), &QComboBox::currentIndexChanged);
    other.LoadProject(read, folder.path());
    EXPECT_EQ(other.PresetComboBox()->currentIndex(), OrvExposureDockWidget::eWP_CONGRUENCE);
    EXPECT_EQ(changed.count(), 0); // the weights come from the project, not from the preset
}

// What the file holds under the key, and the preset index it loads as: a
// missing key, and anything that is not a preset's number, is "custom".
TEST_F(ExposureDockTest, ProjectValuesOutsideThePresetsLoadAsCustom)
{
    struct SCase
    {
        const char *line;
        int index;
    };
    // The valid numbers reach up to 4, and 5 is the first one outside. The number with 20 digits
    // does not even fit into 64 bits and must not wrap round to a preset's index.
    const SCase cases[] = {
        {"", 0},                      // no key at all
        {"Preset=4", 4},
        {"Preset=2", 2},
        {"Preset=5", 0},
        {"Preset=-1", 0},
        {"Preset=99999999999999999999", 0},
        {"Preset=abc", 0},
        {"Preset=1.5", 0},
        {"Preset=1,2", 0},            // a list
        {"Preset=", 0},
        {"Preset=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x3)", 0}, // left out by the reader
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("p.acutixProject"));
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.line);
        // Opened with Truncate, so a longer line from the case before leaves no rest behind.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The section header is written last, so that the line of the case falls under it.
        file.write("[General]\nVersion=1\n\n[ExposureDock]\n");
        file.write(c.line);
        file.write("\n");
        // Closing writes out what is still buffered, before the project is read from the same
        // path.
        file.close();
        CIniFile project;
        ASSERT_TRUE(project.Read(path));

        // Starting away from custom shows that a bad value really sets custom and does not merely
        // leave the combo alone.
        m_pDock->ResetPresetToIndex(OrvExposureDockWidget::eWP_EQUAL);
        m_pDock->LoadProject(project, folder.path());
        EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), c.index);
        EXPECT_EQ(OrvExposureDockWidget::PresetIndexFromProject(project), c.index);
    }

    // An index from elsewhere outside the presets leaves the combo as it was.
    m_pDock->ResetPresetToIndex(OrvExposureDockWidget::eWP_LUMINANCE);
    // Unlike a project's value, an index passed in directly does not fall back to custom: 7 is
    // ignored.
    m_pDock->ResetPresetToIndex(7);
    EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), OrvExposureDockWidget::eWP_LUMINANCE);
}

TEST_F(ExposureDockTest, ScrollToCenterGoesToTheTop)
{
    MakeSeries({0.5f});
    m_pDock->UpdateDisplay(m_pSeries.get(), false);
    // The small height leaves too little room for the box, so the scroll area gets something to
    // scroll.
    m_pDock->resize(OrvDockWidget::kDockWidth, 120);
    // Layout changes are partly delivered as queued events; the scroll bar's range is reliable
    // only after they ran.
    QApplication::processEvents();
    QScrollBar *bar = m_pDock->findChild<QScrollArea *>()->verticalScrollBar();
    // Without a range the bar would stand at 0 anyway, and the last check would pass without
    // proving anything.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    m_pDock->ScrollToCenter();
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
