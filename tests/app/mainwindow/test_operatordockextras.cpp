// The operator dock around the merge: the deghost group and its twin in the
// RAW development settings, the HDR-dynamics optimisation and contrast line,
// the export area and the dock's project keys.

#include "app/operatordock/orvoperatordockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/mainwindow/orvstyle.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/exposureseries.h"
#include "model/rawloadsettings.h"
#include "tests/app/frame/english_translation.h"
#include "tests/support/modalwindows.h"
#include "tests/support/fakedockhost.h"
#include "tests/support/usagereports.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Stands in for the main window: it offers the slots the dock connects to.
class OperatorExtrasParent : public QWidget
{
    Q_OBJECT

public:
    // Each counter tallies the calls of one slot below. A test compares them to see which request
    // the dock sent and how often, so a double notification fails just as a missing one does.
    int updated = 0;
    int forced = 0;
    int full = 0;
    int erase = 0;
    int hdrOnly = 0;

public slots:
    void operatorUpdated() { ++updated; }
    void operatorUpdatedForced() { ++forced; }
    // The bool is part of the signature only; the tests count the call and ignore its value.
    void DeGhostFull(bool) { ++full; }
    void DeGhostErase(bool) { ++erase; }
    void DeGhostHDROnly() { ++hdrOnly; }
};

namespace {

// Kernel names the tests expect for the first two operators: preset 0 leads to the average, while
// row 1 of the operator list and preset 2 lead to the entropy.
const QString kAverage = QStringLiteral("MP_calcPixelHDRaverage");
const QString kEntropy = QStringLiteral("MP_calcPixelFastHDRentropy");

// Gives each test a fresh dock inside a counting parent. The dock writes to program-wide settings,
// such as the deghost twin in the RAW settings, so the fixture saves those before the dock exists
// and puts them back afterwards; otherwise one test's values would leak into the next.
class OperatorDockExtrasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedRaw = RawLoadSettings();
        m_bSavedPreview = COptions::getInstance()->m_bUsePreviewBuffers;
        m_iSavedAsk = MP_UI_GetAskForSaveProjectMode();
        m_pParent = std::make_unique<OperatorExtrasParent>();
        // The parent owns the dock, so nothing here deletes it.
        m_pDock = new OrvOperatorDockWidget(QStringLiteral("HDR Algorithmen"), m_pParent.get());
    }
    void TearDown() override
    {
        // The dock goes down with its parent before the settings are restored, so nothing it does
        // while being destroyed can overwrite the restored values. The fake host, a member, is
        // still alive at this point.
        m_pParent.reset();
        SetRawLoadSettings(m_SavedRaw);
        COptions::getInstance()->m_bUsePreviewBuffers = m_bSavedPreview;
        MP_UI_SetAskForSaveProjectMode(m_iSavedAsk);
    }

    // Saves the dock into a project file on disk and reads it back.
    CIniFile SavedAndReadBack()
    {
        CIniFile project;
        // The checks here are EXPECT and not ASSERT because a fatal gtest assertion needs a
        // function returning void, and this helper returns the file.
        EXPECT_TRUE(m_pDock->SaveProject(project, QString()));
        const QString path = m_Folder.filePath(QStringLiteral("p.acutixProject"));
        EXPECT_TRUE(project.Write(path));
        // A second object, so that the values handed back come from the file on disk and not from
        // the memory of the one that was written.
        CIniFile read;
        EXPECT_TRUE(read.Read(path));
        return read;
    }

    // Shows the dock with its (normally hidden) deghost group, so that its
    // click handler asks as it does for the user.
    void ShowDeGhostGroup()
    {
        // A child widget counts as visible only when its ancestors are shown too, hence the
        // parent, the dock and the group.
        m_pParent->show();
        m_pDock->show();
        m_pDock->DeGhostGroupBox()->show();
        ASSERT_TRUE(m_pDock->DeGhostGroupBox()->isVisible());
    }

    // What a click on the group's check box does.
    void ClickDeGhostGroup()
    {
        // QGroupBox::setChecked() changes the state without emitting clicked(), so the handler is
        // invoked by name afterwards. As with a real click, it already finds the new state and has
        // to flip it back if the user refuses.
        m_pDock->DeGhostGroupBox()->setChecked(!m_pDock->DeGhostGroupBox()->isChecked());
        QMetaObject::invokeMethod(m_pDock, "deGhostGroupBoxClicked");
    }

    // Removes the folder and the project file in it when the fixture is destroyed.
    QTemporaryDir m_Folder;
    SRawLoadSettings m_SavedRaw;
    bool m_bSavedPreview = true;
    // The initial values of the saved settings are placeholders; SetUp() overwrites them before a
    // test body runs.
    int m_iSavedAsk = 1;
    // Installed for the fixture's lifetime.
    CFakeDockHost m_Host;
    std::unique_ptr<OperatorExtrasParent> m_pParent;
    // Owned by m_pParent and dangling once that is reset.
    OrvOperatorDockWidget *m_pDock = nullptr;
};

// --- project keys ----------------------------------------------------------------

TEST_F(OperatorDockExtrasTest, AProjectSavedWithPresetZeroAndEntropyReopensWithEntropy)
{
    // Preset 0 belongs to the first operator; choosing the second operator
    // afterwards keeps preset 0 as the project's preset.
    m_pDock->PresetComboBox()->setCurrentIndex(0);
    m_pDock->OperatorListWidget()->setCurrentRow(1);
    ASSERT_EQ(m_pDock->PresetComboBox()->currentIndex(), 0);
    m_pDock->ParameterSlider(1, 2)->SetValueF(0.3f);
    // The expected value is read back from the slider and not taken as 0.3, so rounding inside the
    // slider cannot fail the comparison after loading.
    const float denoise = m_pDock->ParameterSlider(1, 2)->GetValueF();
    const CIniFile project = SavedAndReadBack();

    // A new document resets the preset to index 3 before the project opens.
    m_pDock->ResetPreset();
    ASSERT_EQ(m_pDock->PresetComboBox()->currentIndex(), 3);
    // The steps above may have notified the window; from zero, the counter shows the effect of
    // loading alone.
    m_pParent->updated = 0;
    m_pDock->LoadProject(project, QString());

    // Preset 0 on its own would select the average. The stored operator therefore has to win over
    // the stored preset, while the preset index still comes back as 0.
    EXPECT_EQ(m_pDock->GetKernelName(), kEntropy);
    EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), 0);
    EXPECT_FLOAT_EQ(m_pDock->ParameterSlider(1, 2)->GetValueF(), denoise);
    EXPECT_EQ(m_pDock->Snapshot().strKernelName, kEntropy);
    EXPECT_EQ(m_pParent->updated, 0) << "loading tells the window nothing";
}

TEST_F(OperatorDockExtrasTest, APresetOfTheSecondOperatorReopensOverTheFirstOperator)
{
    // Choosing this preset also switches the operator. The values it gives to slots 2, 3 and 4 are
    // collected in that order, and the loop at the end walks the same slots with a running index.
    m_pDock->PresetComboBox()->setCurrentIndex(2);
    ASSERT_EQ(m_pDock->GetKernelName(), kEntropy);
    std::vector<float> values;
    for (int slot : {2, 3, 4})
        values.push_back(m_pDock->ParameterSlider(1, slot)->GetValueF());
    const CIniFile project = SavedAndReadBack();

    m_pDock->PresetComboBox()->setCurrentIndex(0);
    ASSERT_EQ(m_pDock->GetKernelName(), kAverage);
    // Moves one of the compared sliders, so that its old value has to come from loading the
    // project.
    m_pDock->ParameterSlider(1, 3)->SetValueF(0.0f);
    m_pDock->LoadProject(project, QString());

    EXPECT_EQ(m_pDock->GetKernelName(), kEntropy);
    EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), 2);
    int i = 0;
    for (int slot : {2, 3, 4})
        EXPECT_FLOAT_EQ(m_pDock->ParameterSlider(1, slot)->GetValueF(), values[size_t(i++)]) << slot;
}

TEST_F(OperatorDockExtrasTest, DeGhostDepthAndDynamicsKeysMakeTheRoundTrip)
{
    // The values differ from what a project without keys gives: there the group is off, the local
    // box is on and the method is 2, against on, off and 3 here.
    m_pDock->DeGhostGroupBox()->setChecked(true);
    m_pDock->DeGhostLocalCheckBox()->setChecked(false);
    m_pDock->DeGhostLocalComboBox()->setCurrentIndex(3);
    m_pDock->DeGhostBlendSlider()->SetValueF(0.25f);
    m_pDock->DeGhostSlider()->SetValueF(0.75f);
    m_pDock->DeGhostPanoramaCheckBox()->setChecked(true);
    m_pDock->SigmoidSlider()->SetValueF(0.8f);
    m_pDock->DepthmapSmoothSlider()->SetValueF(0.2f);
    m_pDock->DepthmapInvertButton()->setChecked(true);
    const float blend = m_pDock->DeGhostBlendSlider()->GetValueF();
    const float strength = m_pDock->DeGhostSlider()->GetValueF();
    const float sigmoid = m_pDock->SigmoidSlider()->GetValueF();
    const float smooth = m_pDock->DepthmapSmoothSlider()->GetValueF();
    const CIniFile project = SavedAndReadBack();
    // Changed after saving, yet 0 after loading: loading resets the fusion mode instead of leaving
    // the current choice alone.
    m_pDock->FusionComboBox()->setCurrentIndex(1);

    // The empty project first puts the group, the local box, the method and the sigmoid back to
    // their defaults, so the checks below cannot pass on values left over from the setup.
    m_pDock->LoadProject(CIniFile(), QString());
    m_pDock->LoadProject(project, QString());

    EXPECT_TRUE(m_pDock->DeGhostGroupBox()->isChecked());
    EXPECT_FALSE(m_pDock->DeGhostLocalCheckBox()->isChecked());
    EXPECT_EQ(m_pDock->DeGhostLocalComboBox()->currentIndex(), 3);
    EXPECT_FLOAT_EQ(m_pDock->DeGhostBlendSlider()->GetValueF(), blend);
    EXPECT_FLOAT_EQ(m_pDock->DeGhostSlider()->GetValueF(), strength);
    EXPECT_TRUE(m_pDock->DeGhostPanoramaCheckBox()->isChecked());
    EXPECT_FLOAT_EQ(m_pDock->SigmoidSlider()->GetValueF(), sigmoid);
    EXPECT_FLOAT_EQ(m_pDock->DepthmapSmoothSlider()->GetValueF(), smooth);
    EXPECT_TRUE(m_pDock->DepthmapInvertButton()->isChecked());
    EXPECT_EQ(m_pDock->FusionComboBox()->currentIndex(), 0) << "the fusion mode is not stored";
    // Loading copies the deghost values to their twins.
    const SRawLoadSettings twin = RawLoadSettings();
    EXPECT_TRUE(twin.deghostGroup);
    EXPECT_FALSE(twin.deghostLocal);
    EXPECT_EQ(twin.deghostLocalMethod, 3);
    // The names cross over here: the blend slider is stored as the twin's intensity, the main
    // deghost slider as its sharpness.
    EXPECT_FLOAT_EQ(twin.deghostIntensity, blend);
    EXPECT_FLOAT_EQ(twin.deghostSharpness, strength);
    EXPECT_TRUE(twin.deghostPanorama);
}

TEST_F(OperatorDockExtrasTest, MissingOrBadKeysTakeTheirDefaults)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<QString, QString>> keys;
    };
    // Both cases share one set of expectations, so an unusable value has to act like a missing
    // key. 999 and 7 lie past the entries of their combo boxes, -1 is no list row, and "nan"
    // parses as a float but is no usable position.
    const std::vector<Case> cases = {
        {"no keys", {}},
        {"bad values",
         {{QStringLiteral("OperatorDock/Preset"), QStringLiteral("999")},
          {QStringLiteral("OperatorDock/Operator"), QStringLiteral("-1")},
          {QStringLiteral("OperatorDock/Sigmoid"), QStringLiteral("nan")},
          {QStringLiteral("OperatorDock/m_pDeGhostLocalComboBox"), QStringLiteral("7")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Moved off the expected state in each round, so the sigmoid default has to be applied
        // actively. The panorama box is the exception: it must keep this tick.
        m_pDock->DeGhostPanoramaCheckBox()->setChecked(true);
        m_pDock->SigmoidSlider()->SetValueF(0.9f);
        CIniFile project;
        for (const auto &[key, value] : c.keys)
            project.SetValue(key, value);
        m_pDock->LoadProject(project, QString());

        EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), 0);
        EXPECT_EQ(m_pDock->OperatorListWidget()->currentRow(), 0);
        // Every parameter slider at 0.0, not at its default.
        for (unsigned row = 0; row < m_pDock->OperatorAmount(); ++row) {
            for (int slot = 0; slot < kOperatorParameterSlots; ++slot) {
                // ParameterSlider() returns null for a slot without a slider, so such slots are
                // skipped.
                if (OrvSlider *slider = m_pDock->ParameterSlider(row, slot)) {
                    EXPECT_EQ(slider->GetValueF(), 0.0f) << row << "/" << slot;
                }
            }
        }
        EXPECT_FLOAT_EQ(m_pDock->SigmoidSlider()->GetValueF(), m_pDock->SigmoidSlider()->GetCenterValueF());
        EXPECT_FALSE(m_pDock->DeGhostGroupBox()->isChecked());
        EXPECT_TRUE(m_pDock->DeGhostLocalCheckBox()->isChecked());
        EXPECT_EQ(m_pDock->DeGhostLocalComboBox()->currentIndex(), 2);
        EXPECT_TRUE(m_pDock->DeGhostPanoramaCheckBox()->isChecked()) << "a missing key keeps the box";
    }
}

// --- deghosting ------------------------------------------------------------------

TEST_F(OperatorDockExtrasTest, TheDeGhostQuestionDecidesBeforeTheTwinLearnsTheState)
{
    ShowDeGhostGroup();
    m_pDock->DeGhostGroupBox()->setChecked(false);
    SRawLoadSettings off = RawLoadSettings();
    // The first case expects an unticked twin after a refusal, so group and twin both have to
    // start unticked.
    off.deghostGroup = false;
    SetRawLoadSettings(off);

    struct Case
    {
        const char *answer;
        bool checked;  // the group after the answer (and its twin)
        // The counters are not reset between cases, so these are running totals: full goes 0, 1,
        // 1, 1 and erase 0, 0, 0, 1. Each case also starts from the group state the previous one
        // left, so the order of the table matters.
        int full;
        int erase;
    };
    // Checking, refused; checking, confirmed; unchecking, refused; unchecking, confirmed.
    const Case cases[] = {{"Nein", false, 0, 0}, {"Ja", true, 1, 0}, {"Nein", true, 1, 0}, {"Ja", false, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.checked ? " -> on" : " -> off"));
        const QString answer = QString::fromUtf8(c.answer);
        // Has to exist before the click, because a modal question holds the handler until it is
        // answered. The button is found by its German text, as no translation is loaded here.
        TestModal::CShownWindows<QMessageBox> driver([answer](QMessageBox &box) {
            for (QAbstractButton *button : box.buttons())
                if (button->text() == answer)
                    button->click();
        }, TestModal::eFirst);
        ClickDeGhostGroup();
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(m_pDock->DeGhostGroupBox()->isChecked(), c.checked);
        EXPECT_EQ(RawLoadSettings().deghostGroup, c.checked) << "the twin follows the answer";
        EXPECT_EQ(m_pParent->full, c.full);
        EXPECT_EQ(m_pParent->erase, c.erase);
    }
}

TEST_F(OperatorDockExtrasTest, EveryDeGhostControlMirrorsAndAsksTheWindow)
{
    m_pDock->DeGhostSlider()->SetValueF(0.8f);
    // SetValueF() alone does not reach the window, so the slot is invoked by name. The count of
    // exactly 1 below would be 2 if both did.
    QMetaObject::invokeMethod(m_pDock, "deGhostSliderValueChanged");
    EXPECT_FLOAT_EQ(RawLoadSettings().deghostSharpness, m_pDock->DeGhostSlider()->GetValueF());
    EXPECT_EQ(m_pParent->full, 1);

    m_pDock->DeGhostBlendSlider()->SetValueF(0.1f);
    QMetaObject::invokeMethod(m_pDock, "deGhostBlendSliderValueChanged");
    EXPECT_FLOAT_EQ(RawLoadSettings().deghostIntensity, m_pDock->DeGhostBlendSlider()->GetValueF());
    // Blending only needs the HDR step, whereas the strength above and the method below ask for
    // the full deghosting.
    EXPECT_EQ(m_pParent->hdrOnly, 1);

    // The combo box reacts to the index change itself, so no slot is invoked by hand; full rises
    // from 1 to 2.
    m_pDock->DeGhostLocalComboBox()->setCurrentIndex(0);
    EXPECT_EQ(RawLoadSettings().deghostLocalMethod, 0);
    EXPECT_EQ(m_pParent->full, 2);
}

TEST_F(OperatorDockExtrasTest, TheRawDevelopmentValuesComeBackSilently)
{
    SRawLoadSettings raw = RawLoadSettings();
    raw.deghostGroup = true;
    raw.deghostLocal = true;
    raw.deghostLocalMethod = 1;
    raw.deghostIntensity = 0.75f;
    raw.deghostSharpness = 0.25f;
    raw.deghostPanorama = true;
    SetRawLoadSettings(raw);
    m_pDock->SetDeGhostValuesFromRAWDevelopment();

    EXPECT_TRUE(m_pDock->DeGhostGroupBox()->isChecked());
    EXPECT_TRUE(m_pDock->DeGhostLocalCheckBox()->isChecked());
    EXPECT_EQ(m_pDock->DeGhostLocalComboBox()->currentIndex(), 1);
    EXPECT_TRUE(m_pDock->DeGhostLocalComboBox()->isEnabled());
    EXPECT_FLOAT_EQ(m_pDock->DeGhostBlendSlider()->GetValueF(), 0.75f);
    // This slider gets a tolerance of 0.01, while the blend slider has to return its value
    // exactly.
    EXPECT_NEAR(m_pDock->DeGhostSlider()->GetValueF(), 0.25f, 0.01f);
    EXPECT_TRUE(m_pDock->DeGhostPanoramaCheckBox()->isChecked());
    // The counters never go down, so a sum of zero proves that none of the three requests was
    // sent. Reading the twin must not start a new deghosting.
    EXPECT_EQ(m_pParent->full + m_pParent->erase + m_pParent->hdrOnly, 0);
}

// --- HDR dynamics ----------------------------------------------------------------

TEST_F(OperatorDockExtrasTest, WithoutASeriesTheOptimisationEndsAtTheTopAfterTwoPasses)
{
    struct Case
    {
        bool preview;
        int questions;
    };
    // With preview buffers on, the optimisation runs without a question; with them off it asks
    // once, and "Nein" lets it go on in the full mode.
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.preview);
        COptions::getInstance()->m_bUsePreviewBuffers = c.preview;
        // Starts well below the top, so the final 1.0 shows that the optimisation moved the
        // slider. Without a series it stops after two passes, and each of them adds one forced
        // update.
        m_pDock->SigmoidSlider()->SetValueF(0.2f);
        m_pParent->forced = 0;
        TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) {
            for (QAbstractButton *button : box.buttons())
                if (button->text() == QStringLiteral("Nein"))
                    button->click();
        }, TestModal::eFirst);
        m_pDock->optimizeSigmoidByValue(2.2f);
        EXPECT_EQ(driver.Shown(), c.questions);
        EXPECT_FLOAT_EQ(m_pDock->SigmoidSlider()->GetValueF(), 1.0f);
        EXPECT_EQ(m_pDock->LastOptimizationPasses(), 2);
        EXPECT_EQ(m_pParent->forced, 2) << "each pass asks for a merge";
        EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, c.preview) << "\"Nein\" keeps the mode";
    }
}

TEST_F(OperatorDockExtrasTest, EachDynamicsButtonIsCountedUnderItsOwnName)
{
    // Nothing answers message boxes in this test, so preview mode is chosen, in which the
    // optimisation asks no question.
    COptions::getInstance()->m_bUsePreviewBuffers = true;
    const CUsageReports usage;
    m_pDock->SigmoidDarkButton()->click();
    m_pDock->SigmoidOptimalButton()->click();
    m_pDock->SigmoidBrightButton()->click();
    // The reports come in click order, and the names do not match the buttons word for word: dark
    // counts as high, bright as compressed.
    EXPECT_EQ(usage.Take(), (QStringList{QStringLiteral("m_iHDRDynamicHighUsed=1"),
                                         QStringLiteral("m_iHDRDynamicOptimalUsed=1"),
                                         QStringLiteral("m_iHDRDynamicCompressedUsed=1")}));
}

TEST_F(OperatorDockExtrasTest, TheContrastLineShowsRatioAndExposureValues)
{
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    // The dock is never handed this series, yet its label shows the ratio set on it, so the object
    // has to live as long as the loop.
    CExposureSeries series(true);
    struct Case
    {
        float ratio;
        const char *text;
    };
    // The exposure value is the base-2 logarithm of the ratio plus one: 1 gives log2(2) = 1.00 and
    // 1023 gives log2(1024) = 10.00. The number is padded to five characters, which explains the
    // blank before 1.00.
    for (const Case &c : {Case{1.0f, "Dynamik: 1:1 ( 1.00 EV)"}, Case{1023.0f, "Dynamik: 1023:1 (10.00 EV)"}}) {
        series.m_fDynamicRange = c.ratio;
        m_pDock->UpdateHDRContrastLabel();
        EXPECT_EQ(m_pDock->HDRContrastLabel()->text(), QString::fromUtf8(c.text));
    }
}

TEST_F(OperatorDockExtrasTest, TheCurveFollowsTheSlider)
{
    m_pDock->SigmoidSlider()->SetValueF(0.0f);
    m_pDock->UpdateHDRSigmoidLabel();
    const QImage low = m_pDock->HDRSigmoidLabel()->pixmap().toImage();
    m_pDock->SigmoidSlider()->SetValueF(1.0f);
    // The first curve was drawn by a direct call, this one by the slider's slot, which must both
    // redraw the label and ask for one merge. The direct call adds nothing to the counter.
    QMetaObject::invokeMethod(m_pDock, "sigmoidSliderValueChanged");
    const QImage high = m_pDock->HDRSigmoidLabel()->pixmap().toImage();
    EXPECT_EQ(low.size(), QSize(255, 150));
    EXPECT_NE(low, high);
    EXPECT_EQ(m_pParent->forced, 1);
}

// The three buttons keep their small fixed size under the program's style
// sheet; their labels, German and English, must still be whole.
TEST_F(OperatorDockExtrasTest, TheDynamicsButtonsShowTheirWholeLabels)
{
    // Set on the parent, so that the docks created below inherit the style and its paddings.
    ASSERT_TRUE(OrvStyle::ApplyApplicationStyleSheet(m_pParent.get(), GUI::SStyleState()));
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "German");
        std::optional<CEnglishTranslation> translation;
        if (english) {
            // Loaded before the dock is built so that its labels are created in English. The
            // translation lasts until the end of the round, after the dock has been deleted.
            translation.emplace();
            ASSERT_TRUE(translation->Loaded());
        }
        // The fixture's own dock was built before any translation was loaded, so each language
        // gets a new one.
        auto *dock = new OrvOperatorDockWidget(QStringLiteral("HDR Algorithmen"), m_pParent.get());
        m_pParent->show();
        dock->show();
        dock->HDRDynamicsGroupBox()->show();
        for (QPushButton *button :
             {dock->SigmoidDarkButton(), dock->SigmoidOptimalButton(), dock->SigmoidBrightButton()}) {
            SCOPED_TRACE(button->text().toStdString());
            ASSERT_TRUE(button->isVisible());
            QStyleOptionButton option;
            option.initFrom(button);
            // initFrom() copies the widget's general state, such as its rectangle and font
            // metrics, but not the button's text.
            option.text = button->text();
            // The area the style leaves for the label inside border and padding. The button's full
            // width would hide a label that is cut off by the padding.
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), contents.width());
            EXPECT_EQ(button->height(), 20);
        }
        delete dock;
    }
}

// --- export area -----------------------------------------------------------------

TEST_F(OperatorDockExtrasTest, TheExportAreaShowsTheHostAndTheCancelButton)
{
    const ExportArea::Buttons buttons = m_pDock->ExportButtons();
    // The four buttons come first in the dock.
    for (int i = 0; i < ExportArea::eBUTTON_COUNT; ++i) {
        ASSERT_NE(buttons[size_t(i)], nullptr);
        ASSERT_NE(buttons[size_t(i)]->parentWidget()->layout(), nullptr);
        EXPECT_EQ(buttons[size_t(i)]->parentWidget()->layout()->indexOf(buttons[size_t(i)]), i);
        EXPECT_TRUE(buttons[size_t(i)]->isHidden()) << "hidden until a hand-over";
    }
    struct Case
    {
        const char *application;
        const char *type;
        // Which of the four buttons must be showing after the call; the others have to be hidden.
        bool lr, ps, pse, cancel;
    };
    // The rows run on the same dock, so each call also has to hide what the previous row showed.
    // Of these rows, only Photoshop with the type FILTER brings up the cancel button.
    const Case cases[] = {
        {"Photoshop", "FILTER", false, true, false, true},
        {"photoshop", "", false, false, false, false},
        {"Lightroom", "", true, false, false, false},
        {"Photoshop Elements", "filter", false, false, true, false},
        {"none", "", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.application) + "/" + c.type);
        m_pDock->SetExportAreaByImportApplication(QString::fromUtf8(c.application), QString::fromUtf8(c.type));
        // The dock is never shown in this test, so isVisible() would be false throughout.
        // isHidden() reports the button's own state regardless of its parents.
        EXPECT_EQ(!buttons[ExportArea::eLIGHTROOM]->isHidden(), c.lr);
        EXPECT_EQ(!buttons[ExportArea::ePHOTOSHOP]->isHidden(), c.ps);
        EXPECT_EQ(!buttons[ExportArea::ePHOTOSHOP_ELEMENTS]->isHidden(), c.pse);
        EXPECT_EQ(!buttons[ExportArea::eCANCEL]->isHidden(), c.cancel);
    }
    // The last row left this button hidden, but click() only needs an enabled button, so the
    // hand-over to the host can still be tested.
    buttons[ExportArea::ePHOTOSHOP]->click();
    EXPECT_EQ(m_Host.sends, 1);
}

TEST_F(OperatorDockExtrasTest, TheCancelButtonEndsWithoutTheSaveQuestion)
{
    MP_UI_SetAskForSaveProjectMode(1);
    const ExportArea::Buttons buttons = m_pDock->ExportButtons();
    // A window that refuses to close keeps its question.
    m_Host.closes = false;
    buttons[ExportArea::eCANCEL]->click();
    // The host saw the question switched off during the attempt, while the mode reads 1 again
    // afterwards: the dock turns it off before asking the window to close and restores it on a
    // refusal.
    EXPECT_EQ(m_Host.askForSaveAtExit, 0);
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);

    m_Host.closes = true;
    buttons[ExportArea::eCANCEL]->click();
    // Counts both attempts, including the refused one. After the successful close the mode stays
    // 0, and TearDown() restores the value from before the test.
    EXPECT_EQ(m_Host.exits, 2);
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 0);
}

TEST_F(OperatorDockExtrasTest, TheDepthMapSaveButtonWorksOnlyWhereTheWindowSavesDepthMaps)
{
    // The stand-in parent offers no depth-map save.
    EXPECT_FALSE(m_pDock->DepthmapSaveButton()->isEnabled());
    m_pDock->DepthmapSmoothSlider()->SetValueF(0.9f);
    QMetaObject::invokeMethod(m_pDock, "depthmapSmoothSliderValueChanged");
    m_pDock->DepthmapInvertButton()->click();
    // One merge request from the slider's slot and one from the invert button; setting the slider
    // value adds none.
    EXPECT_EQ(m_pParent->forced, 2);
}

} // namespace

#include "test_operatordockextras.moc"
