// The film-type panel: the film-type file as the dock reads it, a chosen
// film look and the order switch, the browser driven through its result, and
// a film look run over a small picture through the dock's snapshot.

#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/frame/orvslider.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/postprocessing.h"
#include "tests/app/frame/modal_driver.h"
#include "tests/support/fakedockhost.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"
#include "tests/app/postprocessing/presetsdockfixture.h"
#include "tests/model/filmtypefixtures.h"
#include "tests/support/enginestart.h"
#include "tests/support/gui_input.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Builds one operator element. The attributes go in as they are, without escaping, so the caller
// supplies valid, quoted XML, or broken XML on purpose.
QString Look(const QString &attributes)
{
    return QStringLiteral("  <operator %1/>\n").arg(attributes);
}

// A look with every attribute written, its brightness b and grain strength
// g; the rest neutral.
QString FullLook(const QString &name, float brightness, float grain)
{
    // Each arg() call fills the lowest marker still present, so the calls must follow the order
    // name, brightness, grain. A name that itself held a marker such as %2 would be filled by the
    // next call.
    return Look(QStringLiteral("visible=\"1\" version=\"100\" name=\"%1\" gradation=\"0\" brightness=\"%2\" "
                               "contrast=\"0.5\" denoisesharp=\"0\" saturation=\"0.5\" temperature=\"0.36\" "
                               "grainstrength=\"%3\" grainsize=\"0.1\" pal_red=\"0.5\" pal_ora=\"0.5\" "
                               "pal_yel=\"0.5\" pal_grn=\"0.5\" pal_cya=\"0.5\" pal_blu=\"0.5\" pal_pur=\"0.5\" "
                               "pal_mag=\"0.5\" infrared=\"0\" colorize_i=\"0\" colorize_r=\"1\" colorize_g=\"1\" "
                               "colorize_b=\"1\" aura=\"0\" vignette=\"0\" blackpoint=\"0\" whitepoint=\"1\"")
                    .arg(name)
                    .arg(brightness)
                    .arg(grain));
}

// Puts the looks under a films root and encodes them as UTF-8, to agree with the XML declaration.
QByteArray Document(const QString &looks)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<films>\n") + looks +
            QStringLiteral("</films>\n"))
        .toUtf8();
}

// A dock per film-type file; the file override is taken back afterwards.
class FilmTypesTest : public PPDockTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_iOrderBefore = MP_UI_GetFilmTypeAfterPPMode();
        // Row and film type differ after the separator, and the tests below rely on both:
        // "Original" is row 0 and type 0, the separator is row 1 without a type, "Warm" is row 2
        // and type 1, "Cold" row 3 and type 2, "Hard" row 4 and type 3.
        UseFile(Document(FullLook(QStringLiteral("Original"), 0.5f, 0.2f) +
                         Look(QStringLiteral("visible=\"1\" version=\"100\" name=\"Separator A\"")) +
                         FullLook(QStringLiteral("Warm"), 0.6f, 0.45f) + FullLook(QStringLiteral("Cold"), 0.4f, 0.1f) +
                         FullLook(QStringLiteral("Hard"), 0.3f, 0.3f)));
        // Must come after UseFile: the base class builds the dock here, and the dock reads the
        // film-type file while it is being built.
        PPDockTest::SetUp();
    }
    void TearDown() override
    {
        // The dock goes first, so that it is gone before the file override and the order mode
        // change under it.
        PPDockTest::TearDown();
        OrvPostProcessingDockWidget::SetFilmTypeFile(QString());
        MP_UI_SetFilmTypeAfterPPMode(m_iOrderBefore);
    }

    // Writes the file and points the dock class at it. A dock that already exists keeps its list,
    // so a test calls Rebuild() afterwards to see the new content. The path is the same each time,
    // and Truncate keeps a shorter file from ending in the remains of a longer one.
    void UseFile(const QByteArray &content)
    {
        const QString path = m_folder.filePath(QStringLiteral("filmtypes_acutix.xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing flushes the buffered bytes, so the dock later reads the whole file from disk.
        file.close();
        OrvPostProcessingDockWidget::SetFilmTypeFile(path);
    }

    // A new dock over the file (or over a missing file); what it printed.
    std::string Rebuild()
    {
        // The old dock is destroyed before the new one is built, so two never exist together. Its
        // binding and its signal connection go with it, which is why both are made again below.
        m_dock.reset();
        ::testing::internal::CaptureStdout();
        m_dock = std::make_unique<Dock>(QStringLiteral("Nachbearbeitung"), nullptr);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        m_dock->SetCurrentPostProcessing(&m_preset);
        // Connected after the preset is bound, so a recompute asked for during binding would not
        // be counted. The counter itself is not reset here.
        QObject::connect(m_dock.get(), &Dock::updateCurrentPostProcessing, [this] { ++m_iRecomputes; });
        return printed;
    }

    // Writes each row as text=film type, and a row without item data, a separator, as "---".
    // "Warm" in row 2 therefore reads "Warm=1", which lets one list comparison check both the rows
    // and the numbering.
    QStringList Items() const
    {
        QStringList items;
        GUI::CComboBox *combo = m_dock->m_pFilmTypComboBox;
        for (int i = 0; i < combo->count(); ++i) {
            const QVariant data = combo->itemData(i);
            items << (data.isValid() ? QStringLiteral("%1=%2").arg(combo->itemText(i)).arg(data.toInt())
                                     : QStringLiteral("---"));
        }
        return items;
    }

    QTemporaryDir m_folder;
    int m_iOrderBefore = 1;
};

// Returns the text from the first occurrence of start up to the end of that line, or an empty
// string when start does not occur.
std::string Line(const std::string &printed, const std::string &start)
{
    const size_t at = printed.find(start);
    if (at == std::string::npos)
        return std::string();
    // On a last line without a newline, find() gives npos and the length becomes far too large;
    // substr() cuts it to what is left, so the rest of the text is returned.
    return printed.substr(at, printed.find('\n', at) - at);
}

TEST_F(FilmTypesTest, BuiltHiddenWithTheFileListedAndNoLookChosen)
{
    EXPECT_TRUE(dock().m_pFilmTypGroupBox->isHidden());
    EXPECT_TRUE(dock().m_pFilmTypBrowserButton->isHidden());
    EXPECT_TRUE(dock().m_pFilmTypPostButton->isHidden());
    EXPECT_TRUE(dock().m_pFilmTypIntensitySlider->isHidden());
    EXPECT_TRUE(dock().m_pFilmTypGrainingSlider->isHidden());
    EXPECT_FALSE(dock().m_pFilmTypResetButton->isEnabled());
    EXPECT_EQ(Items(), QStringList({"Original=0", "---", "Warm=1", "Cold=2", "Hard=3"}));
    EXPECT_EQ(dock().m_pFilmTypComboBox->currentIndex(), 0);
    EXPECT_EQ(dock().GetFilmType(), 0);
    EXPECT_EQ(dock().m_pFilmTypIntensitySlider->GetValueInt(), 100);
    // The slider counts in hundredths: the grain strength 0.2 of "Original" reads as 20.
    EXPECT_EQ(dock().m_pFilmTypGrainingSlider->GetValueInt(), 20);
    // Four records against five rows, because the separator has a row but no record.
    EXPECT_EQ(dock().FilmTypes().size(), 4);
    EXPECT_EQ(Recomputes(), 0);
    // The engine starts with the look after the preset's operators.
    EXPECT_EQ(dock().m_pFilmTypPostButton->isChecked(), MP_UI_GetFilmTypeAfterPPMode() == 1);
    EXPECT_EQ(dock().m_pFilmTypPreButton->isChecked(), MP_UI_GetFilmTypeAfterPPMode() == 0);
}

// What the dock lists of a file, what it prints, and the table it hands out.
TEST_F(FilmTypesTest, FileCases)
{
    struct SCase
    {
        const char *name;
        QByteArray content; // empty: no file
        QStringList items;
        std::string line;   // the start of the line printed; empty: none
    };
    QString many;
    // Looks L0 to L514 go past the limit of 512, so L511 must be the last one listed. The
    // separator added after them shows that reading has stopped by then, since its name must not
    // be printed either.
    for (int i = 0; i < 515; ++i)
        many += Look(QStringLiteral("visible=\"1\" version=\"1\" name=\"L%1\"").arg(i));
    many += Look(QStringLiteral("visible=\"1\" name=\"Separator after the last\""));
    // A look is listed when it is visible and its version is at most 300; a missing version or one
    // that is not a number passes as well. Film types are numbered over the listed looks only, so
    // "Last" gets 0 although two left-out looks stand before it. A name counts as a separator when
    // it contains "Separator" with a capital S, so "xSeparatorx" is one and "separator" is a film
    // look.
    const SCase cases[] = {
        {"visible 0, version 301, no version",
         Document(Look(QStringLiteral("visible=\"0\" version=\"100\" name=\"Hidden\"")) +
                  Look(QStringLiteral("visible=\"1\" version=\"301\" name=\"Newer\"")) +
                  Look(QStringLiteral("visible=\"1\" version=\"300\" name=\"Last\"")) +
                  Look(QStringLiteral("visible=\"1\" name=\"Unversioned\"")) +
                  Look(QStringLiteral("visible=\"1\" version=\"abc\" name=\"Odd\""))),
         {"Last=0", "Unversioned=1", "Odd=2"},
         "filmtypes: Last, Unversioned, Odd, "},
        {"separator names, separator first",
         Document(Look(QStringLiteral("visible=\"1\" name=\"Separator\"")) +
                  Look(QStringLiteral("visible=\"1\" name=\"separator\"")) +
                  Look(QStringLiteral("visible=\"1\" name=\"xSeparatorx\"")) +
                  Look(QStringLiteral("visible=\"1\" name=\"Film\""))),
         {"---", "separator=0", "---", "Film=1"},
         "filmtypes: Separator, separator, xSeparatorx, Film, "},
        {"nested elements count, the root does not",
         QByteArray("<operator visible=\"1\" name=\"Root\"><group>") +
             Look(QStringLiteral("visible=\"1\" name=\"Inner\"")).toUtf8() + QByteArray("</group></operator>"),
         {"Inner=0"},
         "filmtypes: Inner, "},
        {"512 records at most", Document(many), {}, "filmtypes: L0, "},
        {"malformed", QByteArray("<films>\n  <operator visible=\"1\" name=\"A\"/>\n  <operator name=\"B\"\n</films>\n"),
         {}, "ERROR in filmtypes.xml: "},
        {"missing file", QByteArray(), {}, ""},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Empty content stands for a missing file: none.xml is never written into the folder.
        if (c.content.isEmpty())
            OrvPostProcessingDockWidget::SetFilmTypeFile(m_folder.filePath(QStringLiteral("none.xml")));
        else
            UseFile(c.content);
        const std::string printed = Rebuild();
        if (std::string(c.name) == "512 records at most") {
            // The table row for this case leaves its item list empty, as 512 entries would be
            // unwieldy, so the count and the last entry are checked instead.
            EXPECT_EQ(dock().m_pFilmTypComboBox->count(), 512);
            EXPECT_EQ(dock().m_pFilmTypComboBox->itemText(511), QStringLiteral("L511"));
            EXPECT_EQ(dock().FilmTypes().size(), 512);
            EXPECT_EQ(printed.find("Separator after the last"), std::string::npos);
        } else {
            EXPECT_EQ(Items(), c.items);
            // Each row that is not a separator has one record. The separator case lists four rows,
            // two of them "---", and must give two records.
            EXPECT_EQ(dock().FilmTypes().size(), c.items.size() - c.items.count(QStringLiteral("---")));
        }
        // A missing file is passed over silently, with neither a list of looks nor an error.
        if (c.line.empty()) {
            EXPECT_TRUE(Line(printed, "filmtypes").empty()) << printed;
            EXPECT_TRUE(Line(printed, "ERROR").empty()) << printed;
        } else {
            // The first ten characters, "filmtypes:" or "ERROR in f", find the line, and rfind()
            // at position 0 then tests that it starts with the whole expected text. What follows,
            // such as the parser's message, stays free.
            EXPECT_EQ(Line(printed, c.line.substr(0, 10)).rfind(c.line, 0), 0u) << printed;
        }
        // Holds for an empty list too: without any look the film type is 0, not -1.
        EXPECT_EQ(dock().GetFilmType(), 0);
    }
    // The parser's message with the place of the fault.
    UseFile(QByteArray("<films>\n  <operator visible=\"1\" name=\"A\"/>\n  <operator name=\"B\"\n</films>\n"));
    const std::string error = Line(Rebuild(), "ERROR in filmtypes.xml: ");
    EXPECT_NE(error.find(" at line 4 column "), std::string::npos) << error;
    EXPECT_EQ(dock().m_pFilmTypComboBox->count(), 0);
}

// Separator rows count in the 512 rows: a file of hundreds of thousands of
// separators cannot fill the list (and the start) with them.
TEST_F(FilmTypesTest, SeparatorsCountInTheRowLimit)
{
    QString content;
    // The 600 separators alone use up the 512 rows, so the film behind them gets neither a row nor
    // a record, and its name is not printed.
    for (int i = 0; i < 600; ++i)
        content += Look(QStringLiteral("visible=\"1\" name=\"Separator\""));
    content += Look(QStringLiteral("visible=\"1\" name=\"Film\""));
    UseFile(Document(content));
    const std::string printed = Rebuild();
    EXPECT_EQ(dock().m_pFilmTypComboBox->count(), OrvPostProcessingDockWidget::kMaxFilmTypes);
    EXPECT_EQ(dock().m_pFilmTypComboBox->findText(QStringLiteral("Film")), -1);
    EXPECT_EQ(dock().FilmTypes().size(), 0);
    EXPECT_EQ(printed.find("Film, "), std::string::npos);
}

// A missing or unreadable attribute takes the value at which it leaves the
// picture alone, never 0 (a white point of 0 would blacken the picture).
TEST_F(FilmTypesTest, MissingOrUnreadableAttributesAreNeutral)
{
    // "None" lacks all the look attributes. "Bare" has an unreadable brightness, an empty white
    // point and one good value, the gradation, which must come through unchanged.
    UseFile(Document(Look(QStringLiteral("visible=\"1\" name=\"None\"")) +
                     Look(QStringLiteral("visible=\"1\" name=\"Bare\" brightness=\"dark\" whitepoint=\"\" "
                                         "gradation=\"0.05\""))));
    Rebuild();
    const QVector<SFilmTypeRecord> films = dock().FilmTypes();
    ASSERT_EQ(films.size(), 2);
    using F = SFilmTypeRecord;
    // The values expected of "Bare". Neutral is not one number for all fields: it is 0.5 for
    // brightness, 0.36 for temperature, 1 for the white point and 0 for the aura.
    const std::pair<int, float> neutral[] = {
        {F::eGradation, 0.05f}, {F::eBrightness, 0.5f}, {F::eContrast, 0.5f},   {F::eDenoiseSharp, 0.0f},
        {F::eSaturation, 0.5f}, {F::eTemperature, 0.36f}, {F::eGrainStrength, 0.2f}, {F::eGrainSize, 0.1f},
        {F::ePalRed, 0.5f},     {F::ePalMagenta, 0.5f}, {F::eInfrared, 0.0f},   {F::eColorizeI, 0.0f},
        {F::eColorizeR, 1.0f},  {F::eColorizeB, 1.0f},  {F::eAura, 0.0f},       {F::eVignette, 0.0f},
        {F::eBlackPoint, 0.0f}, {F::eWhitePoint, 1.0f},
    };
    for (const auto &field : neutral)
        EXPECT_FLOAT_EQ(films.at(1).values[static_cast<size_t>(field.first)], field.second) << field.first;
    // Compares the two looks over all fields, including those the table above leaves out. Only the
    // gradation may differ, so an unreadable attribute ends up with the same value as a missing
    // one.
    for (int i = 0; i < F::eFieldCount; ++i) {
        if (i != F::eGradation) {
            EXPECT_FLOAT_EQ(films.at(1).values[static_cast<size_t>(i)], films.at(0).values[static_cast<size_t>(i)])
                << i;
        }
    }
}

TEST_F(FilmTypesTest, ChosenLookSetsFullIntensityAndItsGrainAndReachesTheRun)
{
    // Moves the intensity off 100, so that the 100 found after the choice must have been set by
    // it. Setting a slider from code asks for no recompute, which is why the count below is 1 and
    // not 2.
    dock().m_pFilmTypIntensitySlider->SetValueInt(40);
    dock().m_pFilmTypComboBox->setCurrentIndex(2); // "Warm"
    EXPECT_EQ(dock().GetFilmType(), 1);
    EXPECT_EQ(dock().m_pFilmTypIntensitySlider->GetValueInt(), 100);
    EXPECT_EQ(dock().m_pFilmTypGrainingSlider->GetValueInt(), 45);
    // The grain of the look also becomes the slider's centre value, so both follow the 0.45 of
    // "Warm".
    EXPECT_EQ(dock().m_pFilmTypGrainingSlider->GetCenterValueInt(), 45);
    EXPECT_TRUE(dock().m_pFilmTypResetButton->isEnabled());
    EXPECT_EQ(m_preset.m_iFilmTyp, 1);
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_TRUE(m_preset.m_bParametersChanged);

    // A run on another thread reads the look through the snapshot.
    dock().m_pFilmTypGrainingSlider->SetValueInt(60);
    // Copies the panel into the snapshot. It has to come after the slider change, or the run would
    // not see the 60.
    dock().RefreshPanelSnapshot();
    // Puts a wrong film type into the preset, so the 1 read after the run can only have come out
    // of the snapshot.
    m_preset.SetFilmTyp(0);
    std::thread worker([this] { m_preset.SetProcessData(); });
    // The join must come before the checks: until then the worker may still be writing the members
    // they read.
    worker.join();
    EXPECT_EQ(m_preset.m_iFilmTyp, 1);
    // The sliders' 100 and 60 arrive in the preset as the fractions 1.0 and 0.6.
    EXPECT_FLOAT_EQ(m_preset.m_fFilmIntensity, 1.0f);
    EXPECT_FLOAT_EQ(m_preset.m_fFilmGraining, 0.6f);

    // A user move of either slider recomputes.
    for (OrvSlider *slider : {dock().m_pFilmTypIntensitySlider, dock().m_pFilmTypGrainingSlider})
        emit slider->valueUpdated();
    EXPECT_EQ(Recomputes(), 3);

    // The reset button returns to entry 0, which disables it.
    dock().m_pFilmTypResetButton->click();
    EXPECT_EQ(dock().m_pFilmTypComboBox->currentIndex(), 0);
    EXPECT_EQ(dock().GetFilmType(), 0);
    EXPECT_FALSE(dock().m_pFilmTypResetButton->isEnabled());
    EXPECT_EQ(dock().m_pFilmTypGrainingSlider->GetValueInt(), 20);
    EXPECT_EQ(m_preset.m_iFilmTyp, 0);
    EXPECT_EQ(Recomputes(), 4);

    // A separator row is no film look.
    dock().m_pFilmTypComboBox->SetCurrentIndex(1, true);
    EXPECT_EQ(dock().GetFilmType(), 0);
}

TEST_F(FilmTypesTest, OrderSwitchRecomputesOnlyWithALook)
{
    QPushButton *before = dock().m_pFilmTypPreButton;
    QPushButton *after = dock().m_pFilmTypPostButton;
    // Fixes the starting order, so the clicks below do not depend on what an earlier test left in
    // the engine.
    MP_UI_SetFilmTypeAfterPPMode(1);
    before->click();
    EXPECT_TRUE(before->isChecked());
    EXPECT_FALSE(after->isChecked());
    EXPECT_EQ(MP_UI_GetFilmTypeAfterPPMode(), 0);
    EXPECT_EQ(Recomputes(), 0) << "film type 0: the order changes nothing";

    dock().m_pFilmTypComboBox->setCurrentIndex(3);
    ASSERT_EQ(Recomputes(), 1);
    // This button is already checked. A press on either button flips the order, so the other one
    // becomes checked and the mode goes from 0 back to 1; the press on it below flips the order
    // once more.
    before->click();
    EXPECT_FALSE(before->isChecked());
    EXPECT_TRUE(after->isChecked());
    EXPECT_EQ(MP_UI_GetFilmTypeAfterPPMode(), 1);
    EXPECT_EQ(Recomputes(), 2);
    after->click();
    EXPECT_FALSE(after->isChecked());
    EXPECT_TRUE(before->isChecked());
    EXPECT_EQ(MP_UI_GetFilmTypeAfterPPMode(), 0);
    EXPECT_EQ(Recomputes(), 3);
}

// Without a bound preset the handlers change the panel and write nowhere.
TEST_F(FilmTypesTest, WithoutABoundPresetNothingIsWrittenOrRecomputed)
{
    // Releases the preset, although the recompute counter stays connected. The choice below still
    // changes the panel, so GetFilmType() gives 1 while the preset keeps 0.
    dock().SetCurrentPostProcessing(nullptr);
    dock().m_pFilmTypComboBox->setCurrentIndex(2);
    EXPECT_EQ(dock().GetFilmType(), 1);
    EXPECT_EQ(m_preset.m_iFilmTyp, 0);
    EXPECT_EQ(Recomputes(), 0);

    // Binding hands the look (and the grey filter) to the preset.
    dock().SetCurrentPostProcessing(&m_preset);
    EXPECT_EQ(m_preset.m_iFilmTyp, 1);
    // No grey filter button was pressed in this test, so these are the colour and saturation the
    // dock hands over with none chosen.
    EXPECT_FLOAT_EQ(m_preset.GetGreyScaleColor(), 0.5f);
    EXPECT_FLOAT_EQ(m_preset.GetGreyScaleSaturation(), 0.0f);
}

// Every preset tile carries the chosen film look and grey filter, as the
// bound preset does.
class FilmAndGreyOnTiles : public presetsdockfixture::PresetsDockTest
{
};

TEST_F(FilmAndGreyOnTiles, ChoicesReachEveryTile)
{
    System(QStringLiteral("acutixpp_v3_a.ini"), QStringLiteral("natural"));
    // A second preset makes sure that the loop below looks at more than the first tile.
    System(QStringLiteral("acutixpp_v3_b.ini"), QStringLiteral("portrait"));
    OrvPresetsDockWidget &presets = MakeDock();
    // The two docks are never handed to each other in this test, so the global pointer has to name
    // this presets dock before any choice is made.
    ASSERT_EQ(g_pOrvPresetsDockWidget, &presets);
    ASSERT_GE(presets.GetPresetGroupBoxCount(), 2);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("films.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Document(FullLook(QStringLiteral("Original"), 0.5f, 0.2f) + FullLook(QStringLiteral("Warm"), 0.6f, 0.45f)));
    file.close();
    OrvPostProcessingDockWidget::SetFilmTypeFile(path);
    ::testing::internal::CaptureStdout();
    OrvPostProcessingDockWidget dock(QStringLiteral("Nachbearbeitung"), nullptr);
    ::testing::internal::GetCapturedStdout();
    // The dock has read its looks while being built, so the override can go at once and cannot
    // leak into other tests.
    OrvPostProcessingDockWidget::SetFilmTypeFile(QString());

    // This file has no separator, so row 1 is "Warm" and row and film type agree.
    dock.m_pFilmTypComboBox->setCurrentIndex(1);
    dock.m_pFarbfilterButtons[1]->click(); // red
    for (int k = 0; k < presets.GetPresetGroupBoxCount(); ++k) {
        const CPostProcessing *preset = presets.GetPresetGroupBox(static_cast<unsigned>(k))->m_pPostProcessing;
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->m_iFilmTyp, 1) << k;
        EXPECT_FLOAT_EQ(preset->GetGreyScaleColor(), 0.0f) << k;
        EXPECT_FLOAT_EQ(preset->GetGreyScaleSaturation(), 1.0f / 3.0f) << k;
    }
}

// ---------------------------------------------------------------------------
// The film-type browser

void MoveMouse(OrvAlgorithmBrowser &browser, const QPoint &position)
{
    // A move without buttons, sent straight to the view label, so the real cursor plays no part.
    // sendEvent() delivers before it returns and does not take ownership, so the event may live on
    // the stack.
    const QPointF local(position);
    QMouseEvent event(QEvent::MouseMove, local, local, local, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(browser.ViewLabel(), &event);
}

// Runs the browser without a main window. The dock asks for a recompute for each look, the handler
// connected in SetUp() answers by putting a made-up picture into the fake host, and the dock
// builds its tiles from these. m_looks records the film types in the order they were asked for, so
// a test can follow the tile loop and what comes after it.
class FilmTypeBrowserTest : public FilmTypesTest
{
protected:
    void SetUp() override
    {
        FilmTypesTest::SetUp();
        // Kept because this option is shared by the whole program and both the browser and the
        // preview button change it.
        m_bPreviewBuffersBefore = COptions::getInstance()->m_bUsePreviewBuffers;
        m_host.browser = &m_browser;
        // The main window's recomputation: a result whose value tells
        // the look it was computed with, and the buffers it was computed on.
        QObject::connect(m_dock.get(), &Dock::updateCurrentPostProcessing, [this] {
            const int film = dock().GetFilmType();
            m_looks.push_back(film);
            // Cleared first, so a look without a result leaves an empty picture and not the one of
            // the look before it.
            m_host.result = {};
            if (film == m_iNoResultFor)
                return;
            // The high byte tells both facts. Film type 0 on the reduced buffers gives 4096 + 256
            // = 4352, high byte 17; types 1, 2 and 3 give 33, 49 and 65. On the full buffers they
            // would be 16, 32, 48 and 64. Film types up to 14 fit into 16 bits this way.
            const unsigned short value = static_cast<unsigned short>(
                (film + 1) * 4096 + (COptions::getInstance()->m_bUsePreviewBuffers ? 256 : 0));
            m_host.result.data.assign(static_cast<size_t>(kTileWidth) * kTileHeight * 3, value);
            m_host.result.width = kTileWidth;
            m_host.result.height = kTileHeight;
        });
    }
    void TearDown() override
    {
        // The preview was built with a pointer to the tool bar, so it goes first. The option is
        // written back last, after the widgets whose handlers can still change it.
        m_preview.reset();
        m_toolBar.reset();
        FilmTypesTest::TearDown();
        COptions::getInstance()->m_bUsePreviewBuffers = m_bPreviewBuffersBefore;
    }

    void AddPreview(bool previewBuffers)
    {
        // Set before the preview is built, so the preview starts in the mode the test asks for.
        COptions::getInstance()->m_bUsePreviewBuffers = previewBuffers;
        m_toolBar = std::make_unique<QToolBar>();
        m_preview = std::make_unique<OrvImagePreview>(nullptr, m_toolBar.get());
        // Plays the main window's part: a toggle of the button has to reach the option, or the
        // restored preview mode could not be seen there.
        QObject::connect(m_preview->m_pPreviewModeButton, &QPushButton::toggled,
                         [](bool checked) { COptions::getInstance()->m_bUsePreviewBuffers = checked; });
    }

    // Runs the browser with the action inside its loop; what it showed.
    struct SShown
    {
        // The starting values are ones the tests never expect, so a browser that never ran fails
        // the checks. The mark starts at -2 because -1 is the answer of an empty browser.
        int tiles = -1;
        QStringList captions;
        int marked = -2;
        std::vector<int> firstValues; // first byte of each tile
        bool previewBuffers = false;
    };
    SShown RunBrowser(const std::function<void(OrvAlgorithmBrowser &)> &action)
    {
        SShown shown;
        // The button handler below does not return until the browser is closed, so the work is
        // queued beforehand and runs inside the browser's own event loop. The locals captured by
        // reference are still alive then, as this function is waiting in that call.
        QTimer::singleShot(0, &m_browser, [&] {
            // Read before the action, because the browser gives up its tiles when it closes.
            shown.tiles = m_browser.m_iNumImages;
            shown.captions = m_browser.m_NameList;
            shown.marked = m_browser.m_iMarkedIndex;
            for (int i = 0; i < shown.tiles; ++i)
                shown.firstValues.push_back(m_browser.Tile(i).picture ? m_browser.Tile(i).picture[0] : -1);
            shown.previewBuffers = COptions::getInstance()->m_bUsePreviewBuffers;
            action(m_browser);
            // An action that does not close the browser would leave the loop running and the test
            // hanging. The failure is recorded and the browser closed, so the call can return.
            if (m_browser.isVisible()) {
                ADD_FAILURE() << "the action left the browser open";
                m_browser.reject();
            }
        });
        ::testing::internal::CaptureStdout();
        dock().filmTypeTypBrowserButtonClicked();
        m_printed = ::testing::internal::GetCapturedStdout();
        return shown;
    }

    // Large enough for the browser to draw a tile the mouse can hover.
    static constexpr int kTileWidth = 160;
    static constexpr int kTileHeight = 100;
    CFakeDockHost m_host;
    OrvAlgorithmBrowser m_browser{nullptr, QSize(1280, 800)};
    std::unique_ptr<QToolBar> m_toolBar;
    std::unique_ptr<OrvImagePreview> m_preview;
    std::vector<int> m_looks;
    // -1 matches no film type, so every look gets a result unless a test says otherwise.
    int m_iNoResultFor = -1;
    std::string m_printed;

private:
    bool m_bPreviewBuffersBefore = true;
};

// Tiles count from 0, so this is the third one: "Cold" in the full list, or "Hard" once "Cold" has
// no tile. The rectangle is asked for again after calcView(), so the double click goes where the
// tile is then.
const auto kDoubleClickTile2 = [](OrvAlgorithmBrowser &b) {
    MoveMouse(b, b.TileRect(2).center());
    b.calcView();
    TestInput::SendMouse(b.ViewLabel(), QEvent::MouseButtonDblClick, b.TileRect(2).center());
};

TEST_F(FilmTypeBrowserTest, DoubleClickOnTileTwoAppliesItsLook)
{
    AddPreview(true);
    dock().m_pFilmTypComboBox->setCurrentIndex(2); // "Warm", film type 1
    dock().m_pFilmTypIntensitySlider->SetValueInt(30);
    // The choice of "Warm" above has already caused a recompute, so both records start afresh
    // before the browser runs.
    m_iRecomputes = 0;
    m_looks.clear();

    const SShown shown = RunBrowser(kDoubleClickTile2);
    EXPECT_EQ(shown.tiles, 4);
    EXPECT_EQ(shown.captions, QStringList({"Original", "Warm", "Cold", "Hard"}));
    // The tile of the look that was current when the browser opened is marked.
    EXPECT_EQ(shown.marked, 1);
    // Every tile shows its own look: the high byte of the result.
    EXPECT_EQ(shown.firstValues, std::vector<int>({17, 33, 49, 65}));
    // One run for each of the four tiles, then one more for the chosen look, five recomputes in
    // all.
    EXPECT_EQ(m_looks, std::vector<int>({0, 1, 2, 3, 2}));
    EXPECT_EQ(Recomputes(), 5);
    EXPECT_NE(m_printed.find("Create Images: "), std::string::npos);
    EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0);

    // Tile 2 is film type 2, but row 3 of the list, because the separator takes row 1. Going by
    // the tile number as the row would pick "Warm".
    EXPECT_EQ(dock().m_pFilmTypComboBox->currentIndex(), 3);
    EXPECT_EQ(dock().GetFilmType(), 2);
    EXPECT_EQ(m_preset.m_iFilmTyp, 2);
    EXPECT_EQ(dock().m_pFilmTypIntensitySlider->GetValueInt(), 100);
    // The grain comes from the chosen look, 0.1 for "Cold", and no longer from "Warm" with 45.
    EXPECT_EQ(dock().m_pFilmTypGrainingSlider->GetValueInt(), 10);
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
    // The browser forgot the tiles it was lent.
    EXPECT_EQ(m_browser.Tile(0).picture, nullptr);
}

// Closed without a choice, the look that was current comes back; the
// full-size preview the browser left is restored by the preview's button
// (whose recomputation is the main window's).
TEST_F(FilmTypeBrowserTest, EscapeRestoresTheCurrentLookAndThePreviewMode)
{
    AddPreview(false);
    dock().m_pFilmTypComboBox->setCurrentIndex(4); // "Hard", film type 3
    m_iRecomputes = 0;
    m_looks.clear();

    const SShown shown =
        RunBrowser([](OrvAlgorithmBrowser &b) { TestInput::SendKey(&b, Qt::Key_Escape); });
    EXPECT_TRUE(shown.previewBuffers) << "the tiles are computed on the reduced buffers";
    EXPECT_EQ(shown.marked, 3);
    // 17 and not 16: the extra 256 in the value proves that the tiles were computed on the reduced
    // buffers, although the preview began at full size.
    EXPECT_EQ(shown.firstValues, std::vector<int>({17, 33, 49, 65}));
    // Only the four tile runs appear. The dock adds no fifth one for the restored look, since the
    // return to the full-size preview brings its own.
    EXPECT_EQ(m_looks, std::vector<int>({0, 1, 2, 3}));
    EXPECT_EQ(dock().m_pFilmTypComboBox->currentIndex(), 4);
    EXPECT_EQ(m_preset.m_iFilmTyp, 3);
    EXPECT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    EXPECT_FALSE(m_preview->m_pPreviewModeButton->isChecked());
}

// A look whose result is missing gives no tile; the tiles after it keep
// their looks. Closed under program control, nothing is restored.
TEST_F(FilmTypeBrowserTest, MissingResultGivesNoTileAndAControlledCloseRestoresNothing)
{
    AddPreview(false);
    dock().m_pFilmTypComboBox->setCurrentIndex(2);
    // The handler leaves the result empty for this type, so the loop has to skip it and go on with
    // "Hard".
    m_iNoResultFor = 2; // "Cold"
    m_looks.clear();

    const SShown shown = RunBrowser([](OrvAlgorithmBrowser &b) { b.CloseControlled(); });
    EXPECT_EQ(shown.tiles, 3);
    EXPECT_EQ(shown.captions, QStringList({"Original", "Warm", "Hard"}));
    EXPECT_EQ(shown.firstValues, std::vector<int>({17, 33, 65}));
    // A controlled close leaves its own value here, different from the index of any tile, and this
    // is what keeps the dock from restoring.
    EXPECT_EQ(m_browser.m_iSelectedIndex, -2);
    EXPECT_EQ(m_looks, std::vector<int>({0, 1, 2, 3}));
    // Row 4 is film type 3, the last look computed for a tile, and not the "Warm" chosen before.
    EXPECT_EQ(dock().m_pFilmTypComboBox->currentIndex(), 4) << "the last look of the loop stays";
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers) << "the preview mode stays as the browser set it";

    // Double click on tile 2 of those three chooses "Hard".
    m_iNoResultFor = 2;
    RunBrowser(kDoubleClickTile2);
    EXPECT_EQ(m_browser.m_iSelectedIndex, 2);
    // With "Cold" missing, tile 2 stands for film type 3. The choice has to be led back from the
    // tile to its look; using the tile number as the film type would give 2.
    EXPECT_EQ(dock().GetFilmType(), 3);
}

TEST_F(FilmTypeBrowserTest, NoPictureGivesAnEmptyBrowser)
{
    AddPreview(true);
    m_iNoResultFor = -1;
    // With no receiver named, this cuts every connection of the signal, the counter as well as the
    // handler that makes the pictures. No look gets a result, so the browser opens without tiles.
    QObject::disconnect(m_dock.get(), &Dock::updateCurrentPostProcessing, nullptr, nullptr);
    const SShown shown = RunBrowser([](OrvAlgorithmBrowser &b) { b.close(); });
    EXPECT_EQ(shown.tiles, 0);
    EXPECT_EQ(shown.marked, -1);
    EXPECT_EQ(dock().m_pFilmTypComboBox->currentIndex(), 0);
    EXPECT_NE(m_printed.find("Create Images: "), std::string::npos);
    EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0);
}

// The browser's loop processes events: a click on either browser button
// meanwhile starts no second browser and no recompute.
TEST_F(FilmTypeBrowserTest, AClickWhileABrowserRunsStartsNoOther)
{
    AddPreview(true);
    m_looks.clear();
    size_t looksWhileShown = 0;
    RunBrowser([&](OrvAlgorithmBrowser &b) {
        // Taken inside the loop, when the four tiles are done, so any run started by the two calls
        // below would make the list longer.
        looksWhileShown = m_looks.size();
        // The handlers are called directly from within the running browser. Both must notice it
        // and return: one guard covers the film-type and the optimize browser.
        dock().filmTypeTypBrowserButtonClicked();
        dock().optimizeTypBrowserButtonClicked();
        EXPECT_EQ(m_looks.size(), looksWhileShown);
        TestInput::SendKey(&b, Qt::Key_Escape);
    });
    EXPECT_EQ(looksWhileShown, 4u);
    // The fifth run, for type 0, brings back the current look after Escape. It is the dock's own
    // here, because the preview was in reduced mode all along and its button has nothing to
    // restore.
    EXPECT_EQ(m_looks, std::vector<int>({0, 1, 2, 3, 0}));

    // Once closed, the next click runs the browser again.
    m_looks.clear();
    RunBrowser([](OrvAlgorithmBrowser &b) { TestInput::SendKey(&b, Qt::Key_Escape); });
    // Four tiles and the restored look again, which shows that the guard is released when the
    // browser closes.
    EXPECT_EQ(m_looks.size(), 5u);
}

// ---------------------------------------------------------------------------
// A shipped film look through the dock and the engine

class FilmLookRunTest : public PPDockTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the one of the base class, so the base version has to be
        // called by hand.
        PPDockTest::SetUpTestSuite();
        MP_RegisterEngineOperators();
    }
    void SetUp() override
    {
        // Must be set before the base SetUp(), which builds the dock and reads this file.
        OrvPostProcessingDockWidget::SetFilmTypeFile(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR) +
                                                     QStringLiteral("/filmtypes_acutix.xml"));
        ::testing::internal::CaptureStdout();
        PPDockTest::SetUp();
        ::testing::internal::GetCapturedStdout();
        // Returns the executor that was registered until now, which TearDown() needs to put it
        // back.
        m_previousExecutor = PostProcessingSeams::RegisterExecutor(nullptr);
        m_iCalcMode = MP_UI_GetCalcMode();
        m_iOrder = MP_UI_GetFilmTypeAfterPPMode();
        MP_UI_SetCalcMode(MP_CALCMODE_CPU);
        MP_UI_SetShowExecuteKernelOutput(0);
        // Three interleaved channels per pixel, 32 x 24 x 3 = 2304 values. They come from a
        // formula, so every run starts from the same picture, with slopes in x and y and a small
        // pattern that gives neighbouring pixels different values.
        m_picture.resize(static_cast<size_t>(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    m_picture[(static_cast<size_t>(y) * kWidth + x) * 3 + c] =
                        static_cast<uint16_t>(4000 + 1800 * x + 900 * y + 7000 * c + ((x * 5 + y * 3) % 7) * 300);
    }
    void TearDown() override
    {
        // The availability function and the picture buffer are static members of the preset class
        // and would outlive this test, so both are dropped here.
        CPostProcessing::SetKernelAvailability(nullptr);
        CPostProcessing::DeleteBuffer();
        // The default executor is registered by passing null, so it is translated back; any other
        // one is handed over as it was.
        PostProcessingSeams::RegisterExecutor(m_previousExecutor == PostProcessingSeams::DefaultExecutor()
                                                  ? nullptr
                                                  : m_previousExecutor);
        MP_UI_SetCalcMode(m_iCalcMode);
        MP_UI_SetFilmTypeAfterPPMode(m_iOrder);
        PPDockTest::TearDown();
        OrvPostProcessingDockWidget::SetFilmTypeFile(QString());
    }

    // Gives -1 when the name is not listed. The test asks for more than 0, which rules out both a
    // missing look and the first entry.
    int ComboIndexOf(const QString &name) const { return m_dock->m_pFilmTypComboBox->findText(name); }

    // The bound preset (no operators of its own, so the run is the dock's
    // sharpening and tone pass and the film stage) run over source with the
    // film look of combo entry index; the picture as the run got it and what
    // the run printed.
    std::vector<uint16_t> Run(const std::vector<uint16_t> &source, int index, std::vector<uint16_t> *input = nullptr,
                              std::string *printed = nullptr)
    {
        m_dock->m_pFilmTypComboBox->setCurrentIndex(index);
        // A working copy, because InitBuffer() gets a writable pointer and the caller uses the
        // same source for several runs.
        std::vector<uint16_t> picture = source;
        CPostProcessing::InitBuffer(picture.data(), QSize(kWidth, kHeight), QSize(kWidth, kHeight), true);
        const unsigned short *buffer = CPostProcessing::_s_pusPreviewBuffer;
        // Copied before Process(), so the caller gets the picture as it entered the run, even if
        // the run works in that same buffer.
        if (input)
            input->assign(buffer, buffer + source.size());
        ::testing::internal::CaptureStdout();
        m_preset.Process(kWidth, kHeight, true);
        const std::string output = ::testing::internal::GetCapturedStdout();
        if (printed)
            *printed = output;
        // The static pointer is read again after the run, so the result is taken from the buffer
        // it names now.
        buffer = CPostProcessing::_s_pusPreviewBuffer;
        return std::vector<uint16_t>(buffer, buffer + source.size());
    }

    static constexpr int kWidth = 32;
    static constexpr int kHeight = 24;
    std::vector<uint16_t> m_picture;

private:
    IKernelExecutor *m_previousExecutor = nullptr;
    int m_iCalcMode = 0;
    int m_iOrder = 1;
};

// Takes the place of the engine's availability check. It denies the aura alone and passes every
// other name on to the real check, so exactly one step of the chain drops out.
bool AuraAbsent(const char *kernel)
{
    return std::string(kernel) != "MP_calcPixelGaussAura" && MP_IsKernelAvailable(kernel);
}

// "Tungsten Cinema", chosen in the dock at its own graining, gives the
// picture of its chain's steps run by hand in the stage's order, after the
// rest of the run (the engine's order) or before it; with the aura's operator
// absent the run names it and leaves its step out.
TEST_F(FilmLookRunTest, ShippedLookEqualsItsStepsByHandAndNamesAnAbsentOne)
{
    const int index = ComboIndexOf(QStringLiteral("Tungsten Cinema"));
    ASSERT_GT(index, 0);
    dock().m_pFilmTypComboBox->setCurrentIndex(index);
    const int film = dock().GetFilmType();
    ASSERT_GT(film, 0);
    // A copy, so the record stays valid whatever happens to the list returned by FilmTypes().
    const SFilmTypeRecord record = dock().FilmTypes().at(film);
    const float graining = dock().GetFilmGrainingValue();
    // The graining has passed through the slider and may be slightly rounded, hence the tolerance.
    // The steps by hand use this value and not the record's, or they could differ from the run in
    // the last digits.
    EXPECT_NEAR(graining, record.values[SFilmTypeRecord::eGrainStrength], 0.01f);
    EXPECT_EQ(m_preset.m_iFilmTyp, film);

    // After the rest of the run.
    MP_UI_SetFilmTypeAfterPPMode(1);
    std::string printed;
    std::vector<uint16_t> input;
    const std::vector<uint16_t> after = Run(m_picture, index, &input, &printed);
    // Film type 0 gives the rest of the run without the look. The film steps are then applied in
    // place to that output, which is the order of mode 1.
    std::vector<uint16_t> byHand = Run(m_picture, 0);
    const std::vector<std::string> kernels =
        filmtypes::FilmStepsByHand(record, 1.0f, graining, byHand.data(), kWidth, kHeight);
    // Compared as a bool, so that a failure does not print thousands of values.
    EXPECT_TRUE(after == byHand);
    EXPECT_FALSE(after == Run(m_picture, 0)) << "the look shows";
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), "MP_calcPixelGaussAura"), kernels.end());
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), "MP_calcPixelAddGrain"), kernels.end());
    EXPECT_EQ(printed.find("step skipped"), std::string::npos) << printed;

    // Before it.
    MP_UI_SetFilmTypeAfterPPMode(0);
    const std::vector<uint16_t> before = Run(m_picture, index, &input);
    // Now the other way round: the film steps change the untouched input first, and the run with
    // film type 0 follows on their result.
    filmtypes::FilmStepsByHand(record, 1.0f, graining, input.data(), kWidth, kHeight);
    EXPECT_TRUE(before == Run(input, 0));
    // Makes sure the two orders can be told apart with this look; otherwise a switch without
    // effect would pass both comparisons.
    EXPECT_FALSE(before == after);

    // An operator that is not built is named and its step left out.
    MP_UI_SetFilmTypeAfterPPMode(1);
    CPostProcessing::SetKernelAvailability(&AuraAbsent);
    const std::vector<uint16_t> withoutAura = Run(m_picture, index, nullptr, &printed);
    byHand = Run(m_picture, 0);
    // The last argument leaves the same step out of the chain by hand, so the two pictures must
    // still be equal.
    filmtypes::FilmStepsByHand(record, 1.0f, graining, byHand.data(), kWidth, kHeight, "MP_calcPixelGaussAura");
    EXPECT_TRUE(withoutAura == byHand);
    // The aura has to matter in this look, or leaving it out would prove nothing.
    EXPECT_FALSE(withoutAura == after);
    EXPECT_NE(printed.find("operator not built, step skipped: MP_calcPixelGaussAura"), std::string::npos) << printed;
}

} // namespace
