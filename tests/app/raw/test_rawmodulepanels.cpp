// The RAW adjust window's value controls, group selector, view options and
// histogram, driven through their widgets in the shown window.

#include "rawmodulefixture.h"

#include "app/frame/guistyle.h"
#include "app/raw/rawmodulecontrols.h"
#include "app/raw/rawmoduleexposure.h"
#include "app/raw/rawmoduleimage.h"
#include "app/raw/rawmodulepanels.h"
#include "app/raw/rawmodulevaluecontainer.h"
#include "engine/core/MP_calc_histogram.h"
#include "tests/support/gui_input.h"

#include <QtTest/QSignalSpy>
#include <QtGui/QPainter>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

namespace {

using namespace rawmoduletest;
using S = SRawModuleData;

class RawModulePanels : public CRawModuleFixture
{
protected:
    CRawModuleControls *Controls() const { return m_pWindow->Controls(); }
    // Finds a slider by the value it controls, so the tests do not depend on its place in the
    // table. The result is null if no slider has that value, and it must not be used then.
    CRawModuleSlider *SliderOf(S::EValueFloat value) const
    {
        for (CRawModuleSlider *slider : Controls()->m_Sliders)
            if (slider->m_Desc.m_eValue == value)
                return slider;
        return nullptr;
    }
};

TEST_F(RawModulePanels, TheControlsAreBuiltFromTheTables)
{
    CRawModuleControls *controls = Controls();
    // No series is needed: the controls already exist before the window is shown. The counts are
    // fixed numbers, so a change to the descriptor tables has to be followed here.
    EXPECT_EQ(controls->m_Sliders.size(), 64);
    EXPECT_EQ(controls->m_SpinBoxes.size(), 3);
    EXPECT_EQ(controls->m_CheckBoxes.size(), 2);
    // Nine groups (FX is not offered), one spacer and one reset button each.
    ASSERT_EQ(controls->m_Groups.size(), 9);
    EXPECT_EQ(controls->m_GroupSpacers.size(), 9);
    EXPECT_EQ(controls->m_GroupDefaultButtons.size(), 9);
    // Number 8 is left out, so a group's number and its place in the list differ from there on:
    // group 9 stands at index 8. This is why the other tests go through GetGroupIdx() instead of
    // using the number as an index.
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(controls->m_Groups[i]->m_iGroup, order[i]);
    EXPECT_NE(controls->m_pGridButton, nullptr);
    EXPECT_NE(controls->m_pPipetteButton, nullptr);
    // The defaults are every descriptor's default.
    const CRawModuleSliderDescContainer &descs = m_pWindow->ValueContainer()->SliderDescs();
    // Goes through the slider table itself, so a newly added value is checked without a change
    // here.
    for (int i = 0; i < descs.GetNum(); ++i)
        EXPECT_FLOAT_EQ(controls->m_DefaultData.GetValue(descs.Get(i).m_eValue), descs.Get(i).GetDefaultRel()) << i;
    // The selector has a button for all groups and one per offered group.
    EXPECT_EQ(m_pWindow->Selector()->Buttons().size(), 10);
}

TEST_F(RawModulePanels, ASliderReleaseWritesEveryValueAndRecomputes)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        // A profile value between two slider positions.
        CRawModuleSlider *contrast = SliderOf(S::eEXPOSE_CONTRAST);
        CRawModuleSlider *intensity = SliderOf(S::eCOLOR_INTENSITY);
        ASSERT_NE(contrast, nullptr);
        ASSERT_NE(intensity, nullptr);
        // 0.50123 is written to the data directly, as a profile would bring it. The update then
        // moves the slider to a position of its own, while the data still holds the exact value.
        m_pWindow->m_Data.SetValue(S::eEXPOSE_CONTRAST, 0.50123f);
        m_pWindow->Update(CRawModule::eUPDATE_CONTROLS);
        QSignalSpy updates(Controls(), &CRawModuleControls::SigUpdate);
        // Moves a different slider. The release reads all the controls back into the data, so the
        // contrast changes too: from 0.50123 to the value of the position its slider stands on.
        intensity->SetValue(intensity->GetMaximum());
        ASSERT_EQ(updates.count(), 1);
        EXPECT_EQ(updates.at(0).at(0).toUInt(), 7u);
        EXPECT_FLOAT_EQ(m_pWindow->m_Data.GetValue(S::eCOLOR_INTENSITY), 1.0f);
        EXPECT_FLOAT_EQ(m_pWindow->m_Data.GetValue(S::eEXPOSE_CONTRAST), contrast->GetValueFloat());
        // The request is raised with the signal; the picture itself is ready only after
        // WaitIdle().
        EXPECT_TRUE(m_pWindow->Image()->NeedsCalc());
        ASSERT_TRUE(WaitIdle());
        // The group is marked in the panel and in the selector.
        EXPECT_TRUE(Controls()->IsGroupModified(intensity->m_Desc.m_iGroup));
        // The selector marks the group by its border style, only it.
        for (CRawModuleGroupButton *button : m_pWindow->Selector()->Buttons())
            EXPECT_EQ(!button->styleSheet().isEmpty(), button->m_iGroup == intensity->m_Desc.m_iGroup)
                << button->m_iGroup;
        EXPECT_TRUE(m_pWindow->ApplyButton()->isEnabled());
    });
}

TEST_F(RawModulePanels, AGroupResetAnsweredNeinChangesNothing)
{
    MakeSeries({{30000, 20000, 10000}});
    m_bSafetyQueries = true;
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleSlider *intensity = SliderOf(S::eCOLOR_INTENSITY);
        const int group = intensity->m_Desc.m_iGroup;
        // Creates a change in the group first, as otherwise a refused reset and an accepted one
        // would look the same.
        intensity->SetValue(intensity->GetMaximum());
        ASSERT_TRUE(WaitIdle());
        const SRawModuleData before = m_pWindow->m_Data;
        // The spy is created after the change above, so it counts only what the reset sends.
        QSignalSpy updates(Controls(), &CRawModuleControls::SigUpdate);
        m_bAnswerYes = false;
        Controls()->OnGroupDefaults(group);
        EXPECT_EQ(m_Questions.value(0), QStringLiteral("Bereich zurücksetzen"));
        // After a no, both the data and the signal count must be unchanged; a signal alone would
        // already start a needless calculation.
        EXPECT_TRUE(m_pWindow->m_Data.AreSettingsEqual(before));
        EXPECT_EQ(updates.count(), 0);
        // Yes: the group takes its defaults, its mark and button go off.
        m_bAnswerYes = true;
        Controls()->OnGroupDefaults(group);
        // The data is back at the default as soon as the call returns. The group's mark and its
        // button are checked after the round that follows.
        EXPECT_FLOAT_EQ(m_pWindow->m_Data.GetValue(S::eCOLOR_INTENSITY),
                        Controls()->m_DefaultData.GetValue(S::eCOLOR_INTENSITY));
        ASSERT_TRUE(WaitIdle());
        EXPECT_FALSE(Controls()->IsGroupModified(group));
        EXPECT_FALSE(Controls()->m_GroupDefaultButtons[Controls()->GetGroupIdx(group)]->isEnabled());
        // Out of range: ignored.
        updates.clear();
        // The group numbers end at 9, so 12 belongs to no group and must not send an update.
        Controls()->OnGroupDefaults(12);
        EXPECT_EQ(updates.count(), 0);
    });
}

TEST_F(RawModulePanels, TheColourResetButtonFollowsTheColourBoxes)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleControls *controls = Controls();
        EXPECT_FALSE(controls->m_pResetColorButton->isEnabled());
        // Sets the three colour boxes from one colour, with the channels given as 0 to 255.
        controls->OnSetColor(QColor(200, 100, 50));
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(controls->m_pResetColorButton->isEnabled());
        // A box has only whole positions, so the expectation takes the same way through the
        // descriptor: 200 to a relative value, and that to a position. Any rounding is then the
        // same on both sides.
        EXPECT_EQ(controls->m_SpinBoxes[0]->GetValue(), controls->m_SpinBoxes[0]->m_Desc.GetPos(
                                                            controls->m_SpinBoxes[0]->m_Desc.GetRel(200)));
        controls->m_pResetColorButton->click();
        ASSERT_TRUE(WaitIdle());
        // With the boxes back at their defaults there is nothing left to reset, and the button
        // goes off again.
        EXPECT_FALSE(controls->m_pResetColorButton->isEnabled());
    });
}

TEST_F(RawModulePanels, TheGridIsDrawnOnlyForTheDistortionGroup)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleControls *controls = Controls();
        // The button only records the wish in m_bGridEnabled. Whether the grid is drawn is decided
        // by IsGridEnabled(), which also takes the open or selected group into account.
        controls->m_pGridButton->setChecked(true);
        EXPECT_TRUE(controls->m_bGridEnabled);
        // All groups shown: only while group 7 is open.
        CRawModuleGroup *distortion = controls->m_Groups[controls->GetGroupIdx(7)];
        // The argument runs against the method's name: Collapse(false) closes the group and
        // Collapse(true) opens it.
        distortion->Collapse(false);
        EXPECT_FALSE(controls->IsGridEnabled());
        distortion->Collapse(true);
        EXPECT_TRUE(controls->IsGridEnabled());
        // repaint() paints immediately, whereas update() would only schedule it, so IsGridDrawn()
        // reports on this very paint.
        m_pWindow->Image()->repaint();
        EXPECT_TRUE(m_pWindow->Image()->IsGridDrawn());
        QSignalSpy updates(controls, &CRawModuleControls::SigUpdate);
        // Closing the group takes the grid away, so the picture has to hear about it. The update
        // carries 0 as its flags, unlike a changed value, which sends 7.
        distortion->Collapse(false);
        ASSERT_GE(updates.count(), 1);
        EXPECT_EQ(updates.last().at(0).toUInt(), 0u);
        // One group selected: only group 7 draws it.
        controls->OnGroupSelected(3);
        EXPECT_FALSE(controls->IsGridEnabled());
        // The group was closed above, but selecting it alone opens it, so the grid comes back
        // without another Collapse().
        controls->OnGroupSelected(7);
        EXPECT_TRUE(controls->IsGridEnabled());
    });
}

TEST_F(RawModulePanels, SelectingAllGroupsSendsANegativeNumberAndOpensTheModifiedOnes)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleSelector *selector = m_pWindow->Selector();
        QSignalSpy selections(selector, &CRawModuleSelector::SigGroupSelected);
        CRawModuleGroupButton *all = selector->Buttons().front();
        // The first button stands for all groups and carries -1 as its number, which is also what
        // makes the signal's argument negative.
        ASSERT_EQ(all->m_iGroup, -1);
        // Press and release together must give exactly one signal. The selection is already made
        // by the press, as the single press on the group button further down shows.
        TestInput::SendMouse(all, QEvent::MouseButtonPress, QPoint(5, 5));
        TestInput::SendMouse(all, QEvent::MouseButtonRelease, QPoint(5, 5));
        ASSERT_EQ(selections.count(), 1);
        EXPECT_LT(selections.at(0).at(0).toInt(), 0);
        // One group: only it shows, opened and fixed.
        CRawModuleGroupButton *detail = nullptr;
        for (CRawModuleGroupButton *button : selector->Buttons())
            if (button->m_iGroup == 4)
                detail = button;
        ASSERT_NE(detail, nullptr);
        TestInput::SendMouse(detail, QEvent::MouseButtonPress, QPoint(5, 5));
        // 4 is the group's number and not its place in the list, so the button and the group are
        // both looked up by m_iGroup.
        EXPECT_EQ(Controls()->m_iSelectedGroup, 4);
        for (CRawModuleGroup *group : Controls()->m_Groups)
            EXPECT_EQ(group->isVisible(), group->m_iGroup == 4) << group->m_iGroup;
        EXPECT_TRUE(Controls()->m_Groups[Controls()->GetGroupIdx(4)]->IsOpened());
    });
}

TEST_F(RawModulePanels, PreviewModeAndSmoothTransformSendTheirFlags)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleOptions *options = m_pWindow->Options();
        EXPECT_TRUE(options->m_bPreviewMode);
        EXPECT_TRUE(options->m_bSmoothTransform);
        // Both signals write into one list because their order matters: the zoom is reset before
        // the update is sent. Two separate spies would give the counts but not the order.
        QStringList order;
        QObject::connect(options, &CRawModuleOptions::SigResetZoom, [&order] { order << QStringLiteral("reset"); });
        QObject::connect(options, &CRawModuleOptions::SigUpdate,
                         [&order](quint32 flags) { order << QString::number(flags); });
        options->m_pPreviewModeButton->click();
        EXPECT_EQ(order, QStringList({QStringLiteral("reset"), QStringLiteral("5")}));
        EXPECT_FALSE(options->m_bPreviewMode);
        ASSERT_TRUE(WaitIdle());
        // Full size: computed from the exposure's full buffer.
        const CExposure *master = m_pSeries->m_pMaster;
        // Compares the pointers: the calculation reads the exposure's full buffer in place and not
        // a copy of it. The work size must then be the full size too.
        EXPECT_EQ(m_pWindow->Image()->SourceImage().m_pusBuffer, master->m_pusBuffer);
        EXPECT_EQ(m_pWindow->Image()->CalcImage().m_Size, QSize(master->m_iWidth, master->m_iHeight));
        order.clear();
        options->m_pSmoothTransformButton->click();
        // Switching the smooth display sends its update alone; the zoom is not reset, as the size
        // of the picture does not change.
        EXPECT_EQ(order, QStringList({QStringLiteral("4")}));
        EXPECT_FALSE(options->m_bSmoothTransform);
    });
}

TEST_F(RawModulePanels, BeforeTheFirstCalculationTheHistogramIsTheEmptyFrame)
{
    CRawModuleHistogramm *histogram = m_pWindow->TopControls()->Histogramm();
    // Called without a series and without showing the window, so no calculation can have filled
    // the histogram.
    histogram->Init();
    const QImage shown = histogram->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(356, 142));
    std::vector<uint32_t> expected(356 * 142);
    // The expected frame comes from the engine's own function, called without any counts. The row
    // length is 356, hence the index y * 356 + x below.
    MP_UI_calcHistogram(nullptr, expected.data(), 356, 0, 0, 356, 142, 0, 0, 0, 0, 0, 0);
    // A sample of 21 rows by 72 columns, 1512 pixels, is compared. The mask leaves out the alpha
    // byte.
    for (int y = 0; y < 142; y += 7)
        for (int x = 0; x < 356; x += 5)
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFFu, expected[size_t(y) * 356 + size_t(x)] & 0xFFFFFFu) << x << "," << y;
    // An invalid picture leaves it as it was.
    histogram->Update(SRawModuleImageParam());
    EXPECT_EQ(histogram->pixmap().toImage(), shown);
}

TEST_F(RawModulePanels, AnInactiveControlStaysHiddenWhenItsGroupOpens)
{
    // 40 x 30: the detail group and some values are not offered.
    MakeSeries({{30000, 20000, 10000}}, 0, 40, 30);
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        const CRawModuleValueContainer *container = m_pWindow->ValueContainer();
        int inactive = 0;
        // Looks only at sliders whose value the container reports as inactive and whose group is
        // itself on show; in a hidden group the slider would be invisible for another reason.
        for (CRawModuleSlider *slider : Controls()->m_Sliders) {
            if (container->IsValueActive(slider->m_Desc.m_eValue))
                continue;
            // value() returns a null pointer for an index outside the list, so a slider whose
            // group is not in the panel is skipped.
            CRawModuleGroup *group = Controls()->m_Groups.value(Controls()->GetGroupIdx(slider->m_Desc.m_iGroup));
            if (!group || !group->isVisible())
                continue;
            // Opens the group. This shows its contents, and the inactive slider must not come
            // along with them.
            group->Collapse(true);
            EXPECT_FALSE(slider->isVisible()) << slider->m_Desc.m_eValue;
            ++inactive;
        }
        // Without this check the test would pass if the small picture made no value inactive and
        // the loop never compared anything.
        EXPECT_GT(inactive, 0);
    });
}

TEST_F(RawModulePanels, ScrollingTheStripAsksForUpdatesOnlyWhileThumbnailsWait)
{
    MakeSeries({{30000, 20000, 10000}, {10000, 20000, 30000}, {20000, 30000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleExposureSeries *strip = m_pWindow->ExposureStrip();
        QSignalSpy updates(strip, &CRawModuleExposureSeries::SigUpdate);
        strip->OnSliderValueChanged(1);
        // How many thumbnails still wait after the first round depends on how many fit into the
        // visible strip. The expected count is therefore taken from the strip instead of being
        // fixed.
        const unsigned pending = strip->GetNumNeedsCalc();
        EXPECT_EQ(updates.count(), pending > 0 ? 1 : 0);
        // Every thumbnail asked again: scrolling asks for an update round.
        for (unsigned i = 0; i < strip->GetNumExposures(); ++i)
            strip->Exposure(int(i))->Label()->SetNeedsCalc(true);
        updates.clear();
        strip->OnSliderValueChanged(2);
        // Three waiting thumbnails still give one signal: the strip asks for a round, not for each
        // label.
        ASSERT_EQ(updates.count(), 1);
        EXPECT_EQ(updates.at(0).at(0).toUInt(), 4u);
        // A click on an entry selects it and asks for the preview (5).
        updates.clear();
        ASSERT_EQ(strip->GetNumExposures(), 3u);
        strip->OnExposureClicked(1);
        EXPECT_EQ(strip->GetSelectedExposureIdx(), 1);
        // The place in the strip and the index in the series are two separate values. In this
        // strip they are equal.
        EXPECT_EQ(strip->GetSelectedExposureSourceIdx(), 1u);
        ASSERT_EQ(updates.count(), 1);
        EXPECT_EQ(updates.at(0).at(0).toUInt(), 5u);
        // Out of range: the selection stays.
        strip->SelectExposure(3);
        // 3 is one past the last of the three entries, and the earlier selection of entry 1 has to
        // survive.
        EXPECT_EQ(strip->GetSelectedExposureIdx(), 1);
        ASSERT_TRUE(WaitIdle());
    });
}

TEST_F(RawModulePanels, ASelectColourThatDoesNotParseDrawsNoFrame)
{
    CRawModuleExposure entry(nullptr);
    CRawModuleExposureLabel *label = entry.Label();
    struct SCase
    {
        const char *colour;
        bool frame;
    };
    // The colour is written as six hex digits without a leading sign, the form in which it
    // replaces the placeholder. The second text is no colour, and the entry must then draw neither
    // of the two frame lines.
    for (const SCase &c : {SCase{"3c7fd0", true}, SCase{"not-a-colour", false}}) {
        const QString colour = QString::fromLatin1(c.colour);
        // The resolver is global, so it is taken back at the end of the test. The lambda holds its
        // own copy of the colour and does not refer to the loop's variable.
        GUI::SetStyleSheetResolver([colour](const QString &text) {
            QString resolved = text;
            return resolved.replace(QStringLiteral("STYLE_SELECTCOLOR"), colour);
        });
        QImage canvas(160, 120, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        {
            QPainter painter(&canvas);
            label->DrawSelectedFrame(painter);
        }
        const QRect r = label->contentsRect();
        // The frame has two lines: the outermost column is dark grey and the next one has the
        // select colour. Ten pixels below the top keeps the samples away from the corner.
        EXPECT_EQ(QColor(canvas.pixel(r.left() + 1, r.top() + 10)) == QColor(0x3c, 0x7f, 0xd0), c.frame) << c.colour;
        EXPECT_EQ(QColor(canvas.pixel(r.left(), r.top() + 10)) == QColor(46, 46, 46), c.frame) << c.colour;
    }
    GUI::SetStyleSheetResolver(nullptr);
}

} // namespace
