// The preset-combining window over a presets dock of its own: the lists,
// the combination's file, confirming through the real name dialog, and
// closing without leaving a file behind.

#include "app/frame/GUI_ComboBox.h"
#include "app/postprocessing/orvpresetcombinewindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/stagedfile.h"
#include "model/postprocessing.h"
#include "tests/support/modalwindows.h"
#include "tests/app/postprocessing/presetsdockfixture.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using presetsdockfixture::PresetsDockTest;

namespace
{
// Runs the combining window against a dock built from real ini files and checks both the widgets
// and what reaches the disk. A test first fills the system folder and makes the dock, then builds
// the window on that dock and shows it; showing is already enough to write a first combination if
// a preset can be loaded. Results are read back from the file through Kernels() and Read(), so a
// stale widget cannot hide a bad write. The fixture owns the window, and tests end by confirming
// or cancelling to see which files survive.
class PresetCombineTest : public PresetsDockTest
{
protected:
    // The window was built with a pointer to the dock, so it is destroyed before the base fixture
    // cleans up.
    void TearDown() override
    {
        m_pWindow.reset();
        PresetsDockTest::TearDown();
    }

    // A system preset with operators of the given kernels.
    void SystemWith(const QString &file, const QString &category, const QString &name, const QStringList &kernels)
    {
        // The time stamp 42 is deliberately not zero: a combination must carry 0, and a stamp
        // inherited from one of its sources would show up as 42.
        CPostProcessing preset;
        preset.m_strDisplayName = name;
        preset.m_strCategory = category;
        preset.m_iTimeStamp = 42;
        for (const QString &kernel : kernels) {
            SOperator op;
            op.strKernel = kernel;
            op.bActive = true;
            preset.m_Operators.append(op);
        }
        // A failed ASSERT returns from this helper only, so the calling test goes on with the file
        // missing. The macro also needs a void function, which is why Dock() cannot use it
        // directly.
        ASSERT_TRUE(preset.ToSettings(SystemFolder() + file, false));
    }

    // Three loadable presets around a broken one: dock positions 0, 2, 3.
    OrvPresetsDockWidget &Dock()
    {
        // The kernel lists have lengths two, one and zero and share no names, so the order of a
        // combination can be read straight from the result.
        SystemWith(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"), QStringLiteral("Warm"),
                   {QStringLiteral("MP_K1"), QStringLiteral("MP_K2")});
        System(QStringLiteral("acutixpp_v3_2.ini"), QStringLiteral("natural"), 1, false);
        SystemWith(QStringLiteral("acutixpp_v3_3.ini"), QStringLiteral("portrait"), QStringLiteral("Kühl"),
                   {QStringLiteral("MP_K3")});
        SystemWith(QStringLiteral("acutixpp_v3_4.ini"), QStringLiteral("surreal"), QStringLiteral("Leer"), {});
        return MakeDock();
    }

    // The window has no parent widget, which leaves the unique_ptr as its only owner. A second
    // call in the same test would replace and destroy the first window.
    OrvPresetCombineWindow &Window(OrvPresetsDockWidget &dock)
    {
        m_pWindow = std::make_unique<OrvPresetCombineWindow>(nullptr, &dock);
        return *m_pWindow;
    }

    static QStringList Kernels(const QString &path)
    {
        CPostProcessing preset;
        preset.SetSettingsPath(path);
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
        // After a failed load the list is still returned and the caller's comparison runs as well.
        EXPECT_TRUE(preset.FromSettings());
        QStringList kernels;
        for (const SOperator &op : preset.m_Operators)
            kernels << op.strKernel;
        return kernels;
    }
    // The result of the load is ignored here, so a missing file gives a preset that was never
    // filled. Check that the file exists before relying on an empty or zero field.
    static CPostProcessing Read(const QString &path)
    {
        CPostProcessing preset;
        preset.SetSettingsPath(path);
        preset.FromSettings();
        return preset;
    }
    // The name for an empty user folder. AnyFileLeft() looks for this number only, so a result
    // under a later number has to be checked by its own path.
    QString ResultFile() const { return UserFolder() + QStringLiteral("acutixpp_vu_000000.ini"); }
    bool AnyFileLeft() const
    {
        return QFileInfo::exists(OrvPresetCombineWindow::TempPathA()) ||
               QFileInfo::exists(OrvPresetCombineWindow::TempPathB()) || QFileInfo::exists(ResultFile());
    }

    std::unique_ptr<OrvPresetCombineWindow> m_pWindow;
};

TEST_F(PresetCombineTest, ListsLoadedPresetsAndCombinesTheHighlightedOneWithTheFirst)
{
    OrvPresetsDockWidget &dock = Dock();
    // The highlight has to be set before the window is shown, since it decides where list A
    // starts.
    dock.LabelClicked(dock.GetPresetGroupBox(2));
    OrvPresetCombineWindow &window = Window(dock);
    window.show();

    // The broken preset is left out; the rows keep the dock's positions.
    ASSERT_EQ(window.m_pPresetListA->count(), 3);
    ASSERT_EQ(window.m_pPresetListB->count(), 3);
    // Row and dock position differ after the broken preset at position 1: rows 0, 1, 2 carry
    // positions 0, 2, 3. The highlighted position 2 is therefore row 1.
    EXPECT_EQ(window.m_pPresetListA->itemData(1).toInt(), 2);
    EXPECT_EQ(window.m_pPresetListA->itemData(2).toInt(), 3);
    EXPECT_EQ(window.m_pPresetListA->currentIndex(), 1);
    EXPECT_EQ(window.m_pPresetListB->currentIndex(), 0);
    EXPECT_TRUE(window.m_pCombineButton->isEnabled());
    EXPECT_EQ(window.m_strResultPath, ResultFile());

    // Nothing has been selected by hand yet. A's operators come first, so Kühl (K3) combined with
    // Warm (K1, K2) gives K3, K1, K2.
    EXPECT_EQ(Kernels(ResultFile()), (QStringList{QStringLiteral("MP_K3"), QStringLiteral("MP_K1"), QStringLiteral("MP_K2")}));
    CPostProcessing result = Read(ResultFile());
    EXPECT_EQ(result.m_strDisplayName, QStringLiteral("Kühl + Warm"));
    EXPECT_EQ(result.m_strCategory, QStringLiteral("user"));
    EXPECT_EQ(result.m_iTimeStamp, 0);
    EXPECT_TRUE(QFileInfo::exists(OrvPresetCombineWindow::TempPathA()));
    EXPECT_EQ(window.m_pResultTile->m_pPostProcessing->m_strSettingsPath, ResultFile());

    // A = B runs the operators twice.
    window.m_pPresetListB->setCurrentIndex(0);
    window.m_pPresetListA->setCurrentIndex(0);
    EXPECT_EQ(Kernels(ResultFile()), (QStringList{QStringLiteral("MP_K1"), QStringLiteral("MP_K2"),
                                                  QStringLiteral("MP_K1"), QStringLiteral("MP_K2")}));
    EXPECT_EQ(Read(ResultFile()).m_strDisplayName, QStringLiteral("Warm + Warm"));

    // An empty A gives B's operators, under A's name first.
    window.m_pPresetListA->setCurrentIndex(2);
    // Row 2 is dock position 3, the preset without operators: none from A plus two from B leaves
    // K1, K2.
    EXPECT_EQ(Kernels(ResultFile()), (QStringList{QStringLiteral("MP_K1"), QStringLiteral("MP_K2")}));
    EXPECT_EQ(Read(ResultFile()).m_strDisplayName, QStringLiteral("Leer + Warm"));

    // Escape after several selections leaves no file and no new preset.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(AnyFileLeft());
    // Four includes the tile of the broken preset, which the lists leave out.
    EXPECT_EQ(dock.GetPresetGroupBoxCount(), 4);
}

TEST_F(PresetCombineTest, ConfirmingNamesTheCombinationAndAddsItsTile)
{
    OrvPresetsDockWidget &dock = Dock();
    OrvPresetCombineWindow &window = Window(dock);
    window.show();
    EXPECT_EQ(window.m_pPresetListA->currentIndex(), 0) << "no highlighted tile: the first listed preset";

    // A cancelled name keeps the window open with its combination.
    {
        // The handler must exist before the click, because click() does not return until the
        // dialog has been answered.
        TestModal::CShownWindows<QInputDialog> cancel([](QInputDialog &dialog) { dialog.reject(); });
        window.m_pCombineButton->click();
        EXPECT_EQ(cancel.Shown(), 1);
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QFileInfo::exists(ResultFile()));

    // An empty name stays empty.
    QString proposed;
    {
        TestModal::CShownWindows<QInputDialog> name([&proposed](QInputDialog &dialog) {
            // The proposed name is copied out before it is overwritten; the dialog is gone by the
            // time it is compared.
            proposed = dialog.textValue();
            dialog.setTextValue(QString());
            dialog.accept();
        });
        window.m_pCombineButton->click();
    }
    EXPECT_EQ(proposed, QStringLiteral("Warm + Warm"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(QFileInfo::exists(OrvPresetCombineWindow::TempPathA()));
    EXPECT_FALSE(QFileInfo::exists(OrvPresetCombineWindow::TempPathB()));
    // This must stop the test on failure: Read() on a missing file could also give an empty name
    // and make the next check pass for the wrong reason.
    ASSERT_TRUE(QFileInfo::exists(ResultFile()));
    EXPECT_EQ(Read(ResultFile()).m_strDisplayName, QString());
    // Four tiles before, so the new one is the fifth, at position 4.
    ASSERT_EQ(dock.GetPresetGroupBoxCount(), 5);
    OrvPresetGroupBox *added = dock.GetPresetGroupBox(4);
    EXPECT_EQ(added->m_pPostProcessing->m_strSettingsPath, ResultFile());
    EXPECT_TRUE(added->m_bUserPreset);
    EXPECT_TRUE(added->IsLabelHighlighted());

    // Shown again, the window takes the next free file.
    window.show();
    // Number 000000 now belongs to the confirmed preset. Cancelling must remove only 000001, which
    // the two checks after the click tell apart.
    EXPECT_EQ(window.m_strResultPath, UserFolder() + QStringLiteral("acutixpp_vu_000001.ini"));
    window.m_pCancelButton->click();
    EXPECT_FALSE(QFileInfo::exists(window.m_strResultPath));
    EXPECT_TRUE(QFileInfo::exists(ResultFile()));
}

TEST_F(PresetCombineTest, AResultTheDiskDoesNotTakeAddsNoPreset)
{
    OrvPresetsDockWidget &dock = Dock();
    OrvPresetCombineWindow &window = Window(dock);
    window.show();
    {
        // The fault starts after show(), so the first combination is already on disk and only the
        // confirming write fails. It ends with the block, before the window is cancelled.
        const auto full = CStagedFileFault::DiskFull(0, QStringLiteral("acutixpp_vu_000000.ini"));
        TestModal::CShownWindows<QInputDialog> name([](QInputDialog &dialog) { dialog.accept(); });
        TestModal::CShownWindows<QMessageBox> warning([](QMessageBox &box) { box.reject(); });
        window.m_pCombineButton->click();
        EXPECT_EQ(warning.Shown(), 1);
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dock.GetPresetGroupBoxCount(), 4);
    // The failed confirm left the window open, so cancelling still has to remove the temporary
    // files and the unconfirmed result.
    window.m_pCancelButton->click();
    EXPECT_FALSE(AnyFileLeft());
}

TEST_F(PresetCombineTest, WithoutLoadablePresetsThereIsNothingToCombine)
{
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"), 1, false);
    OrvPresetsDockWidget &dock = MakeDock();
    OrvPresetCombineWindow &window = Window(dock);
    window.show();
    EXPECT_EQ(window.m_pPresetListA->count(), 0);
    EXPECT_FALSE(window.m_pCombineButton->isEnabled());
    EXPECT_FALSE(AnyFileLeft());
    // Both slots are called directly, since a click on a disabled button does nothing. With empty
    // lists there is no row 0, and neither call may write a file.
    window.confirmClicked();
    window.presetSelected(0);
    EXPECT_FALSE(AnyFileLeft());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(AnyFileLeft());
}
} // namespace
