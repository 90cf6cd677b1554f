// The batch window's controls, its two modes, what showing it changes in the
// rest of the program and what every way out gives back.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "helper/options.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/app/batch/batchwindowfixture.h"
#include "tests/app/batch/batchfixtures.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

using namespace batchfixtures;

namespace {

// Collects the data of the items in list order, so that one comparison checks values, order and
// count together.
QStringList ItemData(const QComboBox *box)
{
    QStringList data;
    for (int i = 0; i < box->count(); ++i)
        data << box->itemData(i).toString();
    return data;
}

TEST_F(BatchWindowTest, TheWindowIsBuiltOnTheDocksOfTheMainWindow)
{
    OrvBatchWindow *batch = Batch();
    EXPECT_EQ(batch->objectName(), QStringLiteral("batch_window"));
    EXPECT_EQ(batch->SeriesGroupBox()->title(), QStringLiteral("Bilder"));
    EXPECT_EQ(batch->MatchModeComboBox()->count(), 10);
    EXPECT_TRUE(batch->MatchModeComboBox()->isHidden());
    EXPECT_EQ(batch->ExtensionComboBox()->count(), 6);
    // The masks in the order of the list, which is not the order of the bits. The five single
    // choices 8, 1, 2, 16 and 4 add up to 31; the first entry, 63, has bit 32 set as well.
    const int masks[] = {63, 8, 1, 2, 16, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(batch->ExtensionComboBox()->itemData(i).toInt(), masks[i]);
    EXPECT_TRUE(batch->SubfolderPerSeriesCheckBox()->isChecked());

    // The fusion operators of the operator dock, in its order.
    const QComboBox *operators = m_pWindow->m_pOrvOperatorDock->PresetComboBox();
    // An empty list in the dock would let the count and the loop below pass without comparing
    // anything.
    ASSERT_GT(operators->count(), 0);
    ASSERT_EQ(batch->OperatorComboBox()->count(), operators->count());
    for (int i = 0; i < operators->count(); ++i)
        EXPECT_EQ(batch->OperatorComboBox()->itemText(i), operators->itemText(i));

    // Item k of the sharpening choice is row k + 1 of the dock's list; a
    // separator there is one here, one row lower.
    const QComboBox *sharpen = g_pOrvPostProcessingDockWidget->m_pSharpenPresetComboBox;
    ASSERT_GT(sharpen->count(), 1);
    ASSERT_EQ(batch->SharpenComboBox()->count(), sharpen->count() - 1);
    EXPECT_EQ(batch->SharpenComboBox()->toolTip(), sharpen->toolTip());
    // Item 0 is compared with row 1 of the dock, and the last item with the dock's last row. Row 0
    // has no counterpart here, hence the count that is one smaller.
    for (int k = 0; k < batch->SharpenComboBox()->count(); ++k) {
        EXPECT_EQ(batch->SharpenComboBox()->itemText(k), sharpen->itemText(k + 1)) << k;
        EXPECT_EQ(batch->SharpenComboBox()->itemData(k), sharpen->itemData(k + 1)) << k;
    }

    // The offscreen screen is 600 px high: the short list.
    EXPECT_EQ(batch->SeriesScrollArea()->height(), 165);
    EXPECT_TRUE(batch->StartButton()->isEnabled()) << "a start with nothing loaded asks for the source";
}

// The sharpening choice sets the dock's controls from the preset it names,
// also when the dock lists another category's presets than the one the
// choice was built from; the dock shows the preset's row, or the user's own
// values where its category has none. Leaving puts preset 1 on the dock.
TEST_F(BatchWindowTest, TheSharpeningChoiceSetsThePresetItNamesWhateverCategoryTheDockShows)
{
    OrvPostProcessingDockWidget *dock = g_pOrvPostProcessingDockWidget;
    ASSERT_NE(dock, nullptr);
    const QString user = QStringLiteral("ShPr: Benutzer");
    const QString original = QStringLiteral("ShPr: Originalbild-Deblur");
    struct SCase
    {
        QPushButton *category;
        const char *choice;
        // Left empty when the dock's category lists the chosen preset, as the dock then shows the
        // choice itself; otherwise the text of the row expected in its place.
        QString shown;
        // Expected slider values. They belong to the preset and not to the row shown: "Schärfe
        // verbessern" gives a sharpness of 0.25 in category 1 as well as in category 3, where the
        // dock shows the user's row.
        float fog, sharpness;
        // What the dock shows for preset 1, put on it on showing and on
        // leaving.
        QString shownForPreset1;
    };
    const SCase cases[] = {
        {dock->m_pSharpenPresetCat1Button, "ShPr: Schärfe verbessern", {}, 0.0f, 0.25f, original},
        {dock->m_pSharpenPresetCat1Button, "ShPr: starken Dunst entfernen", {}, 0.75f, 0.0f, original},
        // Haze: the user's row, the original, then presets 9 to 12.
        {dock->m_pSharpenPresetCat3Button, "ShPr: leichten Dunst entfernen", {}, 0.25f, 0.0f, original},
        {dock->m_pSharpenPresetCat3Button, "ShPr: Schärfe verbessern", user, 0.0f, 0.25f, original},
        // General sharpening lists the other original.
        {dock->m_pSharpenPresetCat2Button, "ShPr: Schärfe sehr stark verbessern", {}, 0.0f, 0.8f, user},
        {dock->m_pSharpenPresetCat2Button, "ShPr: intensiven Dunst entfernen", user, 0.95f, 0.0f, user},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.choice);
        // The category has to be set before the window opens, because showing the window already
        // puts preset 1 on the dock, and the row that appears for it depends on the category.
        c.category->click();
        Open(0);
        EXPECT_EQ(dock->m_pSharpenPresetComboBox->currentText(), c.shownForPreset1);
        // The current preset follows the row shown: 0 while the dock stands on the user's row, 1
        // where the category lists preset 1.
        EXPECT_EQ(dock->CurrentSharpenPreset(), c.shownForPreset1 == user ? 0 : 1);
        const int item = Batch()->SharpenComboBox()->findText(QString::fromUtf8(c.choice));
        // findText gives -1 for an unknown text, and setting that index would clear the choice
        // instead of picking a preset.
        ASSERT_GE(item, 0);
        Batch()->SharpenComboBox()->setCurrentIndex(item);
        const QString shown = c.shown.isEmpty() ? QString::fromUtf8(c.choice) : c.shown;
        EXPECT_EQ(dock->m_pSharpenPresetComboBox->currentText(), shown);
        EXPECT_NEAR(dock->m_pSharpenGeneralFogSlider->GetValueF(), c.fog, 0.01f);
        EXPECT_NEAR(dock->m_pSharpenCat1IntensitySlider->GetValueF(), c.sharpness, 0.01f);
        Batch()->reject();
        EXPECT_EQ(dock->m_pSharpenPresetComboBox->currentText(), c.shownForPreset1);
        // The sliders return to 0 in category 2 too, where the dock shows the user's row: the
        // values of preset 1 are set even if its name isn't listed.
        EXPECT_NEAR(dock->m_pSharpenGeneralFogSlider->GetValueF(), 0.0f, 0.01f);
        EXPECT_NEAR(dock->m_pSharpenCat1IntensitySlider->GetValueF(), 0.0f, 0.01f);
        EXPECT_TRUE(dock->m_pSharpenCategory2Button->isChecked()) << "preset 1 corrects blur";
    }
}

TEST_F(BatchWindowTest, TheFormatListFollowsTheHdrModeFirstItemAfterShowSecondAfterReset)
{
    struct SCase
    {
        int hdrMode;
        QStringList extensions;
    };
    // Item 0 is current after showing and item 1 after the reset, so the reset moves from .tif to
    // .jpg in mode 0 and from .hdr to .exr in mode 1.
    const SCase cases[] = {
        {0, {".tif", ".jpg", ".tiff", ".png", ".jp2"}},
        {1, {".hdr", ".exr", ".tif32", ".pfm"}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.hdrMode);
        Open(0, c.hdrMode);
        // Lets events queued by the opening run first, so that the texts and lists are read in
        // their settled state.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(Batch()->StatusLabel()->text(), QStringLiteral("Bitte gültigen Quell & Zielordner wählen..."));
        EXPECT_EQ(ItemData(Batch()->FormatComboBox()), c.extensions);
        EXPECT_EQ(Batch()->FormatComboBox()->currentIndex(), 0);
        EXPECT_EQ(Batch()->GetHDRMode(), c.hdrMode);
        Batch()->DefaultButton()->click();
        EXPECT_EQ(Batch()->FormatComboBox()->currentIndex(), 1);
        // The preset choice stays hidden in the HDR mode, also after a reset.
        EXPECT_TRUE(Batch()->PresetComboBox()->isHidden());
        Batch()->reject();
    }
}

TEST_F(BatchWindowTest, TheModesArrangeTheWindowAndTheListHeightFollowsTheMainWindow)
{
    struct SCase
    {
        int mode;
        int mainHeight;
        int listHeight;
    };
    // The heights fit the main window's height minus 590 in mode 0 and minus 470 in mode 1: 900
    // gives 310 and 430. In each mode the first two cases lie one pixel apart, and the list grows
    // by that one pixel.
    const SCase cases[] = {{0, 755, 165}, {0, 756, 166}, {0, 900, 310},
                           {1, 735, 265}, {1, 736, 266}, {1, 900, 430}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", main window " << c.mainHeight);
        m_pWindow->resize(m_pWindow->width(), c.mainHeight);
        // A window may refuse a height, for example because of its minimum size. The expected list
        // heights mean something only if the resize took effect.
        ASSERT_EQ(m_pWindow->height(), c.mainHeight);
        Batch()->setWindowMode(c.mode);
        EXPECT_EQ(Batch()->SeriesScrollArea()->height(), c.listHeight);
        const bool batch = c.mode == 0;
        EXPECT_EQ(Batch()->windowTitle(), batch ? QStringLiteral("Stapelverarbeitung") : QStringLiteral("Bilddaten-Browser"));
        EXPECT_EQ(Batch()->SourceLineEdit()->width(), batch ? 200 : 627);
        // The window is not opened in this test, so isVisible would be false for all its children.
        // isHidden tells whether the widget itself was hidden, which is what the mode decides.
        EXPECT_EQ(Batch()->ProcessingGroupBox()->isHidden(), !batch);
        EXPECT_EQ(Batch()->OutputGroupBox()->isHidden(), !batch);
        EXPECT_EQ(Batch()->StartButton()->isHidden(), !batch);
        EXPECT_EQ(Batch()->CancelButton()->isHidden(), !batch);
        EXPECT_EQ(Batch()->DefaultButton()->isHidden(), !batch);
        EXPECT_EQ(Batch()->CloseBrowserButton()->isHidden(), batch);
        EXPECT_EQ(Batch()->SeriesLayout()->spacing(), batch ? 12 : 19);
    }
}

// The program's state while the window is shown, and after any way out,
// exactly as before.
TEST_F(BatchWindowTest, EveryWayOutGivesBackTheSettingsOnce)
{
    struct SWay
    {
        const char *name;
        int mode;
        // Leaves the shown window in one particular way. All ways run through the same checks
        // below, whichever mode the window was opened in.
        std::function<void(OrvBatchWindow &)> leave;
    };
    const SWay ways[] = {
        {"cancel button", 0, [](OrvBatchWindow &w) { w.CancelButton()->click(); }},
        {"close button of the browser", 1, [](OrvBatchWindow &w) { w.CloseBrowserButton()->click(); }},
        {"escape", 0, [](OrvBatchWindow &w) { w.reject(); }},
        {"window's close button", 1, [](OrvBatchWindow &w) { w.close(); }},
        {"accepted", 0, [](OrvBatchWindow &w) { w.accept(); }},
    };
    OrvPostProcessingDockWidget *dock = g_pOrvPostProcessingDockWidget;
    ASSERT_NE(dock, nullptr);
    for (const SWay &way : ways) {
        SCOPED_TRACE(way.name);
        // Each setting gets a value other than the one the window is expected to set, so that both
        // the change on showing and the return on leaving can be seen. The multiple mode, for
        // instance, goes from 2 to 0.
        MP_UI_SetShowExecuteKernelOutput(1);
        MP_UI_SetTonemappingMultipleMode(2);
        MP_UI_SetPanoramaMode(1);
        MP_UI_SetAnimCount(3.0f);
        dock->setStructureType(3);
        // Makes sure the dock took the 3; otherwise the comparison after leaving would say nothing
        // about giving it back.
        ASSERT_EQ(dock->getStructureType(), 3);
        COptions::getInstance()->m_bUsePreviewBuffers = false;

        Open(way.mode);
        EXPECT_EQ(MP_UI_GetIsBatchMode(), 1);
        EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
        EXPECT_EQ(MP_UI_GetShowExecuteKernelOutput(), 0);
        EXPECT_EQ(MP_UI_GetTonemappingMultipleMode(), 0);
        EXPECT_EQ(MP_UI_GetPanoramaMode(), 0);
        EXPECT_EQ(dock->getStructureType(), 0);
        EXPECT_EQ(g_pInfoDockWidget->GetText(), way.mode == 0 ? QStringLiteral("OrvBatchWindow Infotext acutix")
                                                               : QStringLiteral("OrvBatchWindowBrowser Infotext acutix"));
        // The panorama switch reaches the engine while the window is shown.
        Batch()->PanoramaCheckBox()->setChecked(true);
        // setChecked emits toggled but not clicked, so the handler of a user's click is called by
        // hand.
        Batch()->panoramaModeClicked();
        EXPECT_EQ(MP_UI_GetPanoramaMode(), 1);
        // Has to be read while the window is shown: this is the text the info dock holds ready for
        // later, and after leaving it must be the one displayed.
        const QString before = g_pInfoDockWidget->GetRestoreText();

        // A change made after the first give-back must survive the second.
        way.leave(*Batch());
        // The way out has given back the 2 by now. The 5 stands for a later change by the user; if
        // the second call below restored again, the 2 would overwrite it.
        MP_UI_SetTonemappingMultipleMode(5);
        Batch()->DoLeaveBatchWindowActions();
        QCoreApplication::processEvents();

        EXPECT_FALSE(Batch()->isVisible());
        EXPECT_EQ(MP_UI_GetIsBatchMode(), 0);
        EXPECT_EQ(MP_UI_GetShowExecuteKernelOutput(), 1);
        EXPECT_EQ(MP_UI_GetTonemappingMultipleMode(), 5);
        EXPECT_EQ(MP_UI_GetPanoramaMode(), 1);
        EXPECT_EQ(dock->getStructureType(), 3);
        // The exception among the settings: the count was 3 before opening and is expected to be 0
        // after leaving, not 3 again.
        EXPECT_FLOAT_EQ(MP_UI_GetAnimCount(), 0.0f);
        EXPECT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers) << "the main window's preview mode comes back";
        EXPECT_EQ(g_pInfoDockWidget->GetText(), before);
        EXPECT_TRUE(Batch()->SourceLineEdit()->text().isEmpty());
    }
    // These settings live outside the fixture and would carry over into later tests, so they are
    // set back by hand; the loop leaves the multiple mode at 5, for example.
    MP_UI_SetShowExecuteKernelOutput(0);
    MP_UI_SetTonemappingMultipleMode(0);
    MP_UI_SetPanoramaMode(0);
    dock->setStructureType(0);
    COptions::getInstance()->m_bUsePreviewBuffers = true;
}

TEST_F(BatchWindowTest, ADroppedFolderIsTheSourceOfTheNextShowOnly)
{
    const QString folder = Folder(QStringLiteral("Abgelegt"));
    ASSERT_TRUE(WriteJpeg(folder + QStringLiteral("/a.jpg"), 600, 500));
    // The folder is handed over before the window opens, and showing the window takes it as the
    // source. The second Open below, without a new drop, has to start with an empty source line.
    Batch()->setDragDropFolder(folder);
    Open(1);
    EXPECT_EQ(Batch()->SourceLineEdit()->text(), folder);
    ASSERT_TRUE(WaitLoaded());
    // The row's title is the file name with an underscore in place of the dot: a.jpg becomes
    // a_jpg.
    EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("a_jpg")});
    Batch()->reject();
    EXPECT_TRUE(Rows().isEmpty()) << "leaving empties the source and the rows";
    Open(1);
    EXPECT_TRUE(Batch()->SourceLineEdit()->text().isEmpty());
    Batch()->reject();
}

TEST_F(BatchWindowTest, TheTargetDialogStartsInTheTargetAndACancelChangesNothing)
{
    Open(0);
    const QString target = Folder(QStringLiteral("Ziel"));
    // The fixture answers the folder dialog with this path instead of showing one, and notes the
    // title and start folder of each dialog. An empty path, as further down, plays the cancelled
    // dialog.
    m_strNextFolder = target;
    Batch()->TargetButton()->click();
    EXPECT_EQ(Batch()->TargetLineEdit()->text(), target);
    EXPECT_EQ(m_listDialogTitles.last(), QStringLiteral("Zielpfad auswählen"));
    // Remembered for the next dialog, as no results folder is set.
    EXPECT_EQ(m_pWindow->pathfromFolderSettings(QStringLiteral("lastDialogPath")), target);
    m_strNextFolder.clear();
    Batch()->TargetButton()->click();
    // The second dialog has to open in the folder chosen by the first. As it is cancelled, the
    // target line must still hold that folder afterwards and not the empty answer.
    EXPECT_EQ(m_listDialogStarts.last(), target);
    EXPECT_EQ(Batch()->TargetLineEdit()->text(), target);
    Batch()->reject();
}

} // namespace
