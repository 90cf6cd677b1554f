// Add-ons in the real main window: the effects add-on of the tests imported
// through the window's action and the real file dialog, the next window
// reading its operators, presets and texture groups and running a textured
// operator, and the removal, after which the next start cleans up.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/GUI_LineEdit.h"
#include "app/options/orvoptionswindow.h"

#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/texturetable.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "model/postprocessing.h"
#include "tests/support/modalwindows.h"
#include "tests/support/messageboxes.h"
#include "tests/support/operatorkit.h"
#include "tests/support/temporaryhome.h"
#include "tools/texturemaker.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TestMessageBoxes::CMessageBoxAnswerer;

const QString kFixture = QStringLiteral(ACUTIX_EFFECTS_ADDON_DIR);
const QString kPackage = QStringLiteral("acutix_effects.vtaddon");

class AddonWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Home.isValid()); }
    void TearDown() override
    {
        m_pWindow.reset();
        OrvPostProcessingDockWidget::SetAddonDefinitionSource({});
        OrvPresetsDockWidget::SetAddonPresetSource({});
        MP_UI_FreeTexturesData();
        MP_UI_InitTexturesData();
    }
    OrvMainWindow &Start()
    {
        m_pWindow.reset();
        m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
        return *m_pWindow;
    }
    QString Addons() const { return m_Home.UserFolder() + QStringLiteral("Addons/"); }
    // Answers every box: "Ja" to the question, "Ok" to the others, noting titles.
    CMessageBoxAnswerer Answerer()
    {
        return CMessageBoxAnswerer([this](QMessageBox *box) {
            m_Titles << box->windowTitle();
            m_BoxTexts << box->text();
            if (!TestMessageBoxes::ClickButton(box, QStringLiteral("Ja")))
                TestMessageBoxes::ClickButton(box, QStringLiteral("Ok"));
        });
    }

    CTemporaryHome m_Home;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    QStringList m_Titles, m_BoxTexts;
};

int FixturePresetCount()
{
    return QDir(kFixture + QStringLiteral("/settings"))
        .entryList({QStringLiteral("acutixfx_*.ini")}, QDir::Files)
        .size();
}

TEST_F(AddonWindowTest, ImportedThroughTheMenuActionReadNextStartAndRemoved)
{
    OrvMainWindow &first = Start();
    const int builtInPresets = first.m_pPresetsDockWidget->GetPresetGroupBoxCount();
    EXPECT_TRUE(first.m_pImportAddonAct->isEnabled());
    EXPECT_TRUE(first.m_pRemoveAddonAct->isEnabled());
    EXPECT_TRUE(first.m_pInfoAddonAct->isEnabled());

    // Nothing imported yet: removal says so and shows no dialog.
    {
        const CMessageBoxAnswerer answerer = Answerer();
        first.m_pRemoveAddonAct->trigger();
    }
    EXPECT_EQ(m_BoxTexts.value(0), QStringLiteral("Es konnten keine importierten Addons gefunden werden."));

    // The import: the real dialog with its title and filter, the path typed.
    {
        QString filter;
        TestModal::CShownWindows<QFileDialog> dialog([&filter](QFileDialog &d) {
            filter = d.selectedNameFilter();
            TestModal::TypeFileNameAndAccept(d, kFixture + QLatin1Char('/') + kPackage);
        }, TestModal::eFirst);
        const CMessageBoxAnswerer answerer = Answerer();
        m_Titles.clear();
        first.m_pImportAddonAct->trigger();
        EXPECT_EQ(dialog.Shown(), 1);
        EXPECT_EQ(dialog.Title(), QStringLiteral("Addon importieren"));
        EXPECT_EQ(filter, QStringLiteral("Veltro Addon (*.vtaddon)"));
    }
    EXPECT_EQ(m_Titles, QStringList{QStringLiteral("Addon importiert")});
    EXPECT_EQ(first.ImportedAddons(), QStringList{kPackage});
    // Imported again in the same run (a path with "\" separators): listed once.
    {
        const CMessageBoxAnswerer answerer = Answerer();
        first.AddonImport(QString(kFixture + QLatin1Char('/') + kPackage).replace(QLatin1Char('/'), QLatin1Char('\\')));
    }
    EXPECT_EQ(first.ImportedAddons(), QStringList{kPackage});
    EXPECT_TRUE(QFileInfo::exists(Addons() + QStringLiteral("xml/acutix_effects.xml")));
    EXPECT_EQ(QDir(Addons() + QStringLiteral("settings")).entryList(QDir::Files).size(), FixturePresetCount());
    {
        const CMessageBoxAnswerer answerer = Answerer();
        m_BoxTexts.clear();
        first.m_pInfoAddonAct->trigger();
    }
    EXPECT_TRUE(m_BoxTexts.value(0).contains(kPackage + QStringLiteral(" - Aktivierung")));

    // The next start: accepted, its operators and presets in the docks.
    OrvMainWindow &second = Start();
    ASSERT_TRUE(second.AddonIsValid(0));
    EXPECT_EQ(second.AddonGetXmlName(0), QStringLiteral("acutix_effects.xml"));
    const QString grain = QStringLiteral("MP_calcPixelAnalogGrain");
    EXPECT_GE(second.m_pPostProcessingDockWidget->m_OperatorDefinitions.FindOperatorIndex(
                  PostProcessingOperatorId(grain), grain),
              0);
    EXPECT_EQ(second.m_pPresetsDockWidget->GetPresetGroupBoxCount(), builtInPresets + FixturePresetCount());
    // The grain slider's slots are marked; without texture files the
    // operator finds none and leaves the picture.
    EXPECT_EQ(MP_UI_GetTextureNeeded(900), 1);
    std::vector<uint16_t> picture(32 * 24 * 3, 30000), result = picture;
    MP_Params params{};
    const testsupport::SOperatorEntry &entry = testsupport::OperatorEntry(grain.toStdString());
    testsupport::SetOperatorDefaults(&params, entry.layerRow);
    entry.active(&params);
    EXPECT_EQ(MP_calcPixelAnalogGrain(32, 24, picture.data(), result.data(), 6, 6, &params), -1);

    // The grain shapes as the package's users get them; the load reads the
    // groups the add-on asks for ("an", "2d", "li").
    const STextureFamily *shapes = FindTextureFamily("an_grain");
    ASSERT_NE(shapes, nullptr);
    ASSERT_TRUE(QDir().mkpath(Addons() + QStringLiteral("textures")));
    for (int k = 0; k < shapes->count; ++k)
        ASSERT_TRUE(WriteTextureFile((Addons() + QStringLiteral("textures/")).toStdString() +
                                         TextureFileName(*shapes, k),
                                     MakeTexture(*shapes, k)));
    second.LoadAllTextures();
    EXPECT_TRUE(second.TexturesLoaded());
    EXPECT_EQ(MP_UI_GetTextureSizeX(917), 64);
    EXPECT_EQ(MP_UI_GetTextureItemsize(917), 6);
    EXPECT_EQ(MP_calcPixelAnalogGrain(32, 24, picture.data(), result.data(), 6, 6, &params), 0);
    EXPECT_NE(result, picture);

    // Removed: the dialog starts in "Addons/", the question is answered "Ja".
    {
        QString start;
        TestModal::CShownWindows<QFileDialog> dialog([&start, this](QFileDialog &d) {
            start = d.directory().absolutePath() + QLatin1Char('/');
            TestModal::TypeFileNameAndAccept(d, Addons() + kPackage);
        }, TestModal::eFirst);
        const CMessageBoxAnswerer answerer = Answerer();
        m_Titles.clear();
        second.m_pRemoveAddonAct->trigger();
        EXPECT_EQ(dialog.Title(), QStringLiteral("Addon entfernen"));
        EXPECT_EQ(start, Addons());
    }
    EXPECT_EQ(m_Titles, (QStringList{QStringLiteral("Addon entfernen"), QStringLiteral("Addon entfernt")}));
    EXPECT_EQ(second.RemovedAddons(), QStringList{kPackage});
    EXPECT_FALSE(QFileInfo::exists(Addons() + kPackage));

    // The start after: presets, textures and the folders are gone.
    OrvMainWindow &third = Start();
    EXPECT_FALSE(third.AddonIsValid(0));
    EXPECT_FALSE(QFileInfo::exists(Addons()));
    EXPECT_EQ(third.m_pPresetsDockWidget->GetPresetGroupBoxCount(), builtInPresets);
}

// Where the import dialog starts: the remembered folder, or the options'
// presets folder when a results folder is set, but only when the presets
// folder is set too (else the remembered one stays).
TEST_F(AddonWindowTest, ImportDialogStartFolder)
{
    const QString remembered = m_Home.path() + QStringLiteral("/remembered");
    const QString results = m_Home.path() + QStringLiteral("/results");
    const QString presets = m_Home.path() + QStringLiteral("/presets");
    for (const QString &folder : {remembered, results, presets})
        ASSERT_TRUE(QDir().mkpath(folder));
    struct SCase
    {
        const char *what;
        QString results, presets, start;
    } cases[] = {
        {"nothing set", QString(), QString(), remembered},
        {"results folder only", results, QString(), remembered},
        {"results and presets folders", results, presets, presets},
        {"presets folder only", QString(), presets, remembered},
    };
    OrvMainWindow &window = Start();
    window.pathToFolderSettings(remembered + QStringLiteral("/photo.tif"), QStringLiteral("lastDialogPath"), true);
    QString shownStart, shownFilter;
    OrvMainWindow::SetFileDialogChooser([&](QWidget *, OrvMainWindow::EFileDialogMode, const QString &,
                                            const QString &start, const QString &filter) {
        shownStart = start;
        shownFilter = filter;
        return QString(); // cancelled: nothing happens
    });
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        window.m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(c.results);
        window.m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_PRESETS]->setText(c.presets);
        shownStart.clear();
        window.m_pImportAddonAct->trigger();
        EXPECT_EQ(QDir(shownStart).absolutePath(), QDir(c.start).absolutePath());
        EXPECT_EQ(shownFilter, QStringLiteral("Veltro Addon (*.vtaddon)"));
    }
    // A cancelled dialog leaves the remembered folder as it was.
    EXPECT_EQ(QDir(window.pathfromFolderSettings(QStringLiteral("lastDialogPath"))).absolutePath(),
              QDir(remembered).absolutePath());
    OrvMainWindow::SetFileDialogChooser({});
    EXPECT_TRUE(window.ImportedAddons().isEmpty());
}

} // namespace
