// The post-processing dock's keys in project files: every key written once,
// what a reopened project restores and what it sets to fixed values, the
// defaults of a project without keys, old float encodings, and damaged or
// hostile values, which end bounded.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvcollapsible.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/project/project.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace
{

// Puts a key name into the dock's group, the [PostProcessingDock] section of a project file.
// IsUnread cuts the same prefix off again by its length, so both places must change together.
QString DockKey(const QString &name)
{
    return QStringLiteral("PostProcessingDock/") + name;
}

// Every key the dock writes with n stencils, as the project format names them.
QStringList ExpectedKeys(int stencils)
{
    // The names are spelled out here instead of being taken from the dock, so a key renamed there
    // fails the round trip. Odd spellings such as ParnoramaMode and FilmTyp belong to the file
    // format: correcting one here would no longer match what the dock writes.
    QStringList names = {QStringLiteral("ToneMapping"),    QStringLiteral("PostProcess"),
                         QStringLiteral("Radar"),          QStringLiteral("EnhanceButton"),
                         QStringLiteral("GeometryButton"), QStringLiteral("ExposureButton"),
                         QStringLiteral("ColorizeButton"), QStringLiteral("SmoothButton"),
                         QStringLiteral("ArtisticButton"), QStringLiteral("PanoramaButton"),
                         QStringLiteral("ParnoramaMode"),  QStringLiteral("RadiusDisplay"),
                         QStringLiteral("GreyScaleColor"), QStringLiteral("GreyScaleSaturation"),
                         QStringLiteral("FilmTyp"),        QStringLiteral("FilmTypPrePost"),
                         QStringLiteral("FilmTypIntensitySlider"), QStringLiteral("FilmTypGrainingSlider"),
                         QStringLiteral("TonemappingMultipleMode"), QStringLiteral("TonemappingEdgeProtectExponent"),
                         QStringLiteral("StructureDetectionTyp"), QStringLiteral("StructureDetectionValueSmooth"),
                         QStringLiteral("m_pOptimizeOpacitySlider"), QStringLiteral("POIActive"),
                         QStringLiteral("POIPositionX"),   QStringLiteral("POIPositionY"),
                         QStringLiteral("POISize"),        QStringLiteral("POIOnSaveActive"),
                         QStringLiteral("StencilAmount"),  QStringLiteral("StencilActive"),
                         QStringLiteral("SelectivePainterActive"), QStringLiteral("SelectivePainterOptimize"),
                         QStringLiteral("RadarActualX"),   QStringLiteral("RadarActualY"),
                         QStringLiteral("RadarMode"),      QStringLiteral("RadarLastX"),
                         QStringLiteral("RadarLastY"),     QStringLiteral("RadarLocked"),
                         QStringLiteral("m_pSharpenPresetComboBox")};
    for (int k = 1; k <= 4; ++k)
        names << QStringLiteral("StructureDetectionValue%1").arg(k);
    // Eleven structure types with four values each give 44 keys, from
    // StructureDetectionRecoverTyp0/Value1 to StructureDetectionRecoverTyp10/Value4. The type
    // counts from 0, the value from 1.
    for (int type = 0; type <= 10; ++type)
        for (int k = 1; k <= 4; ++k)
            names << QStringLiteral("StructureDetectionRecoverTyp%1/Value%2").arg(type).arg(k);
    for (const char *name : {"DeNoise", "Gamma", "Contrast", "Color", "Sharpen"})
        names << QStringLiteral("Optimizer%1Checked").arg(QLatin1String(name))
              << QStringLiteral("Optimizer%1Trend").arg(QLatin1String(name));
    // Seven keys for each stencil, counted from 0. With two stencils this adds Stencil0/srcx to
    // Stencil1/findbestmatch, 14 keys; with none it adds nothing, and only StencilAmount speaks of
    // stencils.
    for (int i = 0; i < stencils; ++i)
        for (const char *name : {"srcx", "srcy", "radius", "opacity", "dstx", "dsty", "findbestmatch"})
            names << QStringLiteral("Stencil%1/%2").arg(i).arg(QLatin1String(name));
    for (int c = 1; c <= 7; ++c)
        names << QStringLiteral("m_pSharpenPresetCat%1Button").arg(c);
    for (const char *name : {"Fog", "Brillance", "Brightness", "Color", "Detail"})
        names << QStringLiteral("m_pSharpenGeneral%1Slider").arg(QLatin1String(name));
    for (int m = 1; m <= 3; ++m)
        names << QStringLiteral("m_pSharpenCategory%1Button").arg(m);
    for (int b = 0; b <= 9; ++b)
        names << QStringLiteral("m_pSharpenRGB%1Button").arg(b);
    for (const char *name : {"m_pSharpenCat1TypLumButton", "m_pSharpenCat1TypRGBButton", "m_pSharpenCat1IntensitySlider",
                             "m_pSharpenCat1QualitySlider", "m_pSharpenCat1DeNoiseSlider", "m_pSharpenCat2IntensitySlider",
                             "m_pSharpenCat2RadiusSlider", "m_pSharpenCat2QualitySlider", "m_pSharpenCat2FeinheitSlider",
                             "m_pSharpenCat2DeNoiseSlider", "m_pSharpenCat3IntensitySlider",
                             "m_pSharpenCat3FeinheitSlider", "m_pSharpenCat3DeNoiseSlider"})
        names << QLatin1String(name);
    // One record for each sharpen category and control: 23 names by 7 categories, 161 keys. The
    // category suffix runs from 0 to 6 here, while the category buttons above are numbered 1 to 7,
    // so m_pSharpenCat2RadiusValues3 is the record at array index 3.
    for (int c = 0; c < 7; ++c)
        for (const char *name :
             {"GeneralActive", "PresetComboBox", "GeneralFog", "GeneralBrillance", "GeneralBrightness", "GeneralColor",
              "GeneralDetail", "Category1Button", "Category2Button", "Category3Button", "Cat1Lum", "Cat1RGB",
              "Cat1Intensity", "Cat1Quality", "Cat1DeNoise", "Cat2Intensity", "Cat2Radius", "Cat2Quality",
              "Cat2Feinheit", "Cat2DeNoise", "Cat3Intensity", "Cat3Feinheit", "Cat3DeNoise"})
            names << QStringLiteral("m_pSharpen%1Values%2").arg(QLatin1String(name)).arg(c);
    QStringList keys;
    for (const QString &name : names)
        keys << DockKey(name);
    // The round trip sorts the stored keys the same way and compares whole lists, so a missing, an
    // additional or a doubled key all show as a difference.
    keys.sort();
    return keys;
}

// Keys whose stored value is never read back.
bool IsUnread(const QString &key)
{
    // Matched as beginnings of the name, so one entry covers a family: "Optimizer" takes in both
    // the Checked and the Trend keys, "StructureDetection" also the recover groups. "Radar" does
    // not catch RadiusDisplay, which is read. A new key that starts with one of these counts as
    // unread unless it is excepted below.
    static const QStringList prefixes = {
        QStringLiteral("Radar"),        QStringLiteral("FilmTyp"),  QStringLiteral("TonemappingMultipleMode"),
        QStringLiteral("TonemappingEdgeProtectExponent"), QStringLiteral("StructureDetection"),
        QStringLiteral("m_pOptimizeOpacitySlider"),       QStringLiteral("Optimizer")};
    const QString name = key.mid(QStringLiteral("PostProcessingDock/").size());
    // The one FilmTyp key that a load does read. This test has to come before the prefix search,
    // where "FilmTyp" would match it and the round trip would then expect the new session's value.
    if (name == QLatin1String("FilmTypPrePost"))
        return false;
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &p) { return name.startsWith(p); });
}

// The controls the operator lists hand over, with the clicks their handlers
// heard.
struct SListControls
{
    // Has to stay the first member: members are initialised in the order of declaration, and the
    // widgets below take owner.get() as their parent. The parent also owns them, so the raw
    // pointers end with this struct.
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    OrvCollapsible *toneMapping = new OrvCollapsible(owner.get());
    OrvCollapsible *postProcess = new OrvCollapsible(owner.get());
    // Empty until the constructor fills it. The index is the order in which the dock gets the
    // category toggles; index 0 belongs to the key EnhanceButton.
    std::array<QPushButton *, 6> toggles{};
    QPushButton *panorama = new QPushButton(owner.get());
    QCheckBox *panoramaMode = new QCheckBox(owner.get());
    QPushButton *radius = new QPushButton(owner.get());
    // Counts clicked signals only. Qt sends clicked for a click but not for setChecked, so the
    // tests can prepare a button's state without counting, and a count of 1 shows that the load
    // really clicked and the list's handler ran.
    std::array<int, 6> toggleClicks{};
    int panoramaClicks = 0;

    // Starts with the six toggles on and panorama, its mode and the radius display off. The
    // lambdas keep this pointer, so the struct must stay at its address; the fixture therefore
    // holds it through a unique_ptr and replaces the whole object.
    SListControls()
    {
        for (size_t i = 0; i < toggles.size(); ++i) {
            toggles[i] = new QPushButton(owner.get());
            toggles[i]->setCheckable(true);
            toggles[i]->setChecked(true);
            QObject::connect(toggles[i], &QPushButton::clicked, [this, i] { ++toggleClicks[i]; });
        }
        panorama->setCheckable(true);
        QObject::connect(panorama, &QPushButton::clicked, [this] { ++panoramaClicks; });
        radius->setCheckable(true);
        toneMapping->Collapse(false);
        postProcess->Collapse(false);
    }

    // Copies the pointers into the struct the dock takes. Ownership stays here, so these controls
    // have to outlive the dock's use of them.
    OrvPostProcessingDockWidget::SProjectListControls Handed() const
    {
        OrvPostProcessingDockWidget::SProjectListControls controls;
        controls.toneMapping = toneMapping;
        controls.postProcess = postProcess;
        controls.categoryToggles = toggles;
        controls.panoramaToggle = panorama;
        controls.panoramaMode = panoramaMode;
        controls.radiusDisplay = radius;
        return controls;
    }
};

// Adds to the dock fixture a temporary folder for project files, a film type list with known
// grains and the operator lists' controls. The engine's modes are global to the process, so they
// are read in SetUp and put back in TearDown to keep one test from changing the next.
class PPDockProjectTest : public PPDockTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_iFilmOrder = MP_UI_GetFilmTypeAfterPPMode();
        m_iPanorama = MP_UI_GetPanoramaMode();
        m_iRadius = MP_UI_GetRadiusDisplayMode();
        m_iLight = MP_UI_GetTonemappingMultipleMode();
        m_iStencilCopy = MP_UI_GetPPStencilCopyMode();
        m_iSelective = MP_UI_GetPPSelectiveCalcMode();
        // Entry 0 with a grain of its own, so that the load's choice shows.
        const QString path = m_folder.filePath(QStringLiteral("filmtypes_acutix.xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Three entries, because ChangeEverything selects index 2. The grains all differ, so a
        // load that took the wrong row would show: entry 0 has 0.3, which the graining slider
        // reports as 30, while 0.45 or 0.1 would give another number.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<films>\n"
                   "  <operator visible=\"1\" version=\"100\" name=\"Original\" grainstrength=\"0.3\"/>\n"
                   "  <operator visible=\"1\" version=\"100\" name=\"Warm\" grainstrength=\"0.45\"/>\n"
                   "  <operator visible=\"1\" version=\"100\" name=\"Cold\" grainstrength=\"0.1\"/>\n"
                   "</films>\n");
        file.close();
        // The path is static and set before the base SetUp, so it is in place by the time the
        // fixture has a dock. The controls can be handed over only afterwards, as that goes
        // through dock().
        Dock::SetFilmTypeFile(path);
        PPDockTest::SetUp();
        dock().SetProjectListControls(m_controls->Handed());
    }
    void TearDown() override
    {
        // The base fixture is taken down first and the modes come last, so nothing that happens
        // while the dock goes away can overwrite the restored values.
        PPDockTest::TearDown();
        Dock::SetFilmTypeFile(QString());
        MP_UI_SetFilmTypeAfterPPMode(m_iFilmOrder);
        MP_UI_SetPanoramaMode(m_iPanorama);
        MP_UI_SetRadiusDisplayMode(m_iRadius);
        MP_UI_SetTonemappingMultipleMode(m_iLight);
        MP_UI_SetPPStencilCopyMode(m_iStencilCopy);
        MP_UI_SetPPSelectiveCalcMode(m_iSelective);
    }

    // A project as it comes back from its file.
    CIniFile ThroughFile(const CIniFile &project)
    {
        // The counter gives each call a file of its own, project1, project2 and so on, as several
        // tests save more than once. Going through the disk turns typed values into the text a
        // real project holds. Failures are EXPECTs, since ASSERT cannot be used in a function that
        // returns a value.
        const QString path = m_folder.filePath(QStringLiteral("project%1.acutixProject").arg(++m_iFiles));
        EXPECT_TRUE(project.Write(path));
        CIniFile read;
        EXPECT_TRUE(read.Read(path));
        return read;
    }

    // Saves the dock and reads the result back, so callers compare what a file would hold and not
    // the variants SaveProject put into memory.
    CIniFile Saved()
    {
        CIniFile project;
        EXPECT_TRUE(dock().SaveProject(project, m_folder.path()));
        return ThroughFile(project);
    }

    // Writes the bytes as they are, which lets a test use encodings and damaged values that
    // CIniFile itself would not produce. The name is fixed, so a second call overwrites the first
    // text. The file is closed before the read so that all bytes have reached it.
    static CIniFile FromText(const QByteArray &text, const QTemporaryDir &folder)
    {
        const QString path = folder.filePath(QStringLiteral("hand.acutixProject"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        CIniFile project;
        EXPECT_TRUE(project.Read(path));
        return project;
    }

    // A new session's dock, with its own list controls; the engine's modes
    // as a new session starts them.
    void NewSession()
    {
        // The old dock goes before its controls are replaced, because it still holds pointers to
        // them. The modes are set before the new dock is built, so that it starts from them and
        // not from what the previous session left.
        m_dock.reset();
        MP_UI_SetFilmTypeAfterPPMode(1);
        MP_UI_SetPanoramaMode(0);
        MP_UI_SetRadiusDisplayMode(0);
        MP_UI_SetPPStencilCopyMode(1);
        MP_UI_SetPPSelectiveCalcMode(1);
        m_controls = std::make_unique<SListControls>();
        m_dock = std::make_unique<Dock>(QStringLiteral("Nachbearbeitung"), nullptr);
        m_dock->SetCurrentPostProcessing(&m_preset);
        m_dock->SetProjectListControls(m_controls->Handed());
        // Set to zero after the preset and the controls are in, so recomputes caused by the setup
        // do not count. The signal has to be connected again, since the old connection ended with
        // the old dock.
        m_iRecomputes = 0;
        QObject::connect(m_dock.get(), &Dock::updateCurrentPostProcessing, [this] { ++m_iRecomputes; });
    }

    // Every key of the dock off the state a new dock starts with.
    void ChangeEverything()
    {
        // The round trip demands that each stored value differs from a new dock's, or a load that
        // did nothing would pass. A key added to the dock therefore needs a line here that moves
        // it off its starting value.
        Dock &d = dock();
        m_controls->toneMapping->Collapse(true);
        m_controls->postProcess->Collapse(true);
        for (QPushButton *toggle : m_controls->toggles)
            toggle->setChecked(false);
        m_controls->panorama->setChecked(true);
        m_controls->panoramaMode->setChecked(true);
        m_controls->radius->setChecked(true);
        d.m_pRadarCollapsible->Collapse(!d.m_pRadarCollapsible->IsOpened());

        d.m_pGreyScaleColorSlider->SetValueF(0.25f);
        d.m_pGreyScaleSaturationSlider->SetValueF(0.6f);
        d.m_pFilmTypComboBox->setCurrentIndex(2);
        d.m_pFilmTypIntensitySlider->SetValueF(0.3f);
        // Set after the film type, so that a grain taken from the selected entry cannot replace
        // it. The 0.9 matches no entry of the list, which lets the test tell the stored graining
        // from the one the load chooses.
        d.m_pFilmTypGrainingSlider->SetValueF(0.9f);
        MP_UI_SetFilmTypeAfterPPMode(0);
        // The call below takes no mode as an argument, so the engine's mode has to be set first
        // for the buttons to follow it.
        MP_UI_SetTonemappingMultipleMode(2);
        d.setTonemappingMultipleButtonStateByMode();
        d.m_pTonemappingEdgeProtectSlider->SetValueF(0.7f);
        d.setStructureType(3);
        d.setStructureSliderValues(0.5f, 0.1f, 0.2f, 0.3f, 0.4f);
        // Fills the table for all types after the two structure calls above, so whatever they
        // leave in it for the current type is overwritten as well.
        for (auto &type : d.m_fStructureValues)
            for (float &value : type)
                value = 0.5f;
        // Picks the far end from wherever the slider stands: from 0.8 it goes to 0.1, from 0.2 to
        // 0.9. The move is at least 0.4 in both cases, so the stored text differs without knowing
        // the starting value.
        d.m_pOptimizeOpacitySlider->SetValueF(d.m_pOptimizeOpacitySlider->GetValueF() > 0.5f ? 0.1f : 0.9f);
        for (size_t i = 0; i < d.m_Optimizers.size(); ++i) {
            d.m_Optimizers[i].button->setChecked(!d.m_Optimizers[i].button->isChecked());
            // A different trend for each optimizer, 0.1 for index 0 and 0.3 for index 2, so
            // mixed-up entries would be noticed.
            d.m_Optimizers[i].userTrend = 0.1f * float(i + 1);
        }

        d.m_pPOIButton->setChecked(true);
        d.m_pPOIPositionPicker->SetPos(0.2f, 0.7f, 0);
        d.m_pPOISizeSlider->SetValueF(0.9f);
        d.m_pPOIOnSaveButton->setChecked(false);
        // The four coordinates differ from each other and from the default 0.5, so swapped source
        // and target or swapped axes would fail. They are binary fractions, which pass through
        // single precision unchanged. The second stencil keeps its defaults; together they are the
        // two that ExpectedKeys(2) stands for.
        SStencilData first;
        first.dSrcX = 0.25;
        first.dSrcY = 0.125;
        first.fRadiusRel = 0.04f;
        first.fOpacity = 0.5f;
        first.dDstX = 0.75;
        first.dDstY = 0.625;
        first.bFindBestMatch = false;
        d.m_ProjectStencils = {first, SStencilData()};
        d.m_pStencilActiveButton->setChecked(!d.m_pStencilActiveButton->isChecked());
        d.m_pSelectivePainterActiveButton->setChecked(false);
        d.m_pSelectivePainterOptimizerButton->setChecked(true);
        d.m_fRadarActualX = 0.1f;
        d.m_fRadarActualY = 0.2f;
        d.m_iRadarMode = 1;
        d.m_fRadarLastX = 0.3f;
        d.m_fRadarLastY = 0.4f;
        d.m_bRadarLocked = true;

        // The category moves from 1 to 3 first, then the combo box is set up for it, and only then
        // is row 3 selected; a row chosen earlier could be lost when the list changes. Both
        // buttons are left out of the flipping loop below, which would undo this.
        d.m_pSharpenPresetCat1Button->setChecked(false);
        d.m_pSharpenPresetCat3Button->setChecked(true);
        d.SetSharpenPresetComboBoxByCategory();
        d.m_pSharpenPresetComboBox->SetCurrentIndex(3, true);
        for (QPushButton *button :
             {d.m_pSharpenPresetCat2Button, d.m_pSharpenPresetCat4Button, d.m_pSharpenPresetCat5Button,
              d.m_pSharpenPresetCat6Button, d.m_pSharpenPresetCat7Button, d.m_pSharpenCategory1Button,
              d.m_pSharpenCategory2Button, d.m_pSharpenCategory3Button, d.m_pSharpenRGB0Button, d.m_pSharpenRGB1Button,
              d.m_pSharpenRGB2Button, d.m_pSharpenRGB3Button, d.m_pSharpenRGB4Button, d.m_pSharpenRGB5Button,
              d.m_pSharpenRGB6Button, d.m_pSharpenRGB7Button, d.m_pSharpenRGB8Button, d.m_pSharpenRGB9Button,
              d.m_pSharpenCat1TypLumButton, d.m_pSharpenCat1TypRGBButton})
            button->setChecked(!button->isChecked());
        // Sixteen sliders get sixteen different values, from 0.05 in steps of 0.055 up to 0.05 +
        // 15 * 0.055 = 0.875. All stay below 1, and a slider saved under another one's key would
        // come back with a wrong number.
        float fraction = 0.05f;
        for (OrvSlider *slider :
             {d.m_pSharpenGeneralFogSlider, d.m_pSharpenGeneralBrillanceSlider, d.m_pSharpenGeneralBrightnessSlider,
              d.m_pSharpenGeneralColorSlider, d.m_pSharpenGeneralDetailSlider, d.m_pSharpenCat1IntensitySlider,
              d.m_pSharpenCat1QualitySlider, d.m_pSharpenCat1DeNoiseSlider, d.m_pSharpenCat2IntensitySlider,
              d.m_pSharpenCat2RadiusSlider, d.m_pSharpenCat2QualitySlider, d.m_pSharpenCat2FeinheitSlider,
              d.m_pSharpenCat2DeNoiseSlider, d.m_pSharpenCat3IntensitySlider, d.m_pSharpenCat3FeinheitSlider,
              d.m_pSharpenCat3DeNoiseSlider}) {
            slider->SetValueF(fraction);
            fraction += 0.055f;
        }
        // Each category gets its own number: 0.10 for index 0 up to 0.16 for index 6, and rows 4
        // to 10 for the presets. A record read back into the wrong category would show.
        for (int c = 0; c < Dock::kSharpenCategories; ++c) {
            const float v = 0.1f + 0.01f * float(c);
            d.m_pSharpenGeneralActiveValues[c] = true;
            d.m_pSharpenPresetComboBoxValues[c] = 4 + c;
            for (float *record : {d.m_pSharpenGeneralFogValues, d.m_pSharpenGeneralBrillanceValues,
                                  d.m_pSharpenGeneralBrightnessValues, d.m_pSharpenGeneralColorValues,
                                  d.m_pSharpenGeneralDetailValues, d.m_pSharpenCat1IntensityValues,
                                  d.m_pSharpenCat1QualityValues, d.m_pSharpenCat1DeNoiseValues,
                                  d.m_pSharpenCat2IntensityValues, d.m_pSharpenCat2RadiusValues,
                                  d.m_pSharpenCat2QualityValues, d.m_pSharpenCat2FeinheitValues,
                                  d.m_pSharpenCat2DeNoiseValues, d.m_pSharpenCat3IntensityValues,
                                  d.m_pSharpenCat3FeinheitValues, d.m_pSharpenCat3DeNoiseValues})
                record[c] = v;
            for (bool *record : {d.m_pSharpenCategory1ButtonValues, d.m_pSharpenCategory2ButtonValues,
                                 d.m_pSharpenCategory3ButtonValues, d.m_pSharpenCat1LumValues, d.m_pSharpenCat1RGBValues})
                record[c] = true;
        }
    }

    QTemporaryDir m_folder;
    std::unique_ptr<SListControls> m_controls = std::make_unique<SListControls>();
    int m_iFiles = 0;
    // Starting values for the case that SetUp stops at its first ASSERT: googletest still runs
    // TearDown then, which would otherwise pass uninitialised numbers to the engine.
    int m_iFilmOrder = 1, m_iPanorama = 0, m_iRadius = 0, m_iLight = 0, m_iStencilCopy = 1, m_iSelective = 1;
};

// Turns a project into key and text pairs, so that two projects can be compared key by key
// whatever type a value has in memory.
std::map<QString, QString> Values(const CIniFile &project)
{
    std::map<QString, QString> values;
    for (const QString &key : project.Keys())
        values[key] = project.Value(key).toString();
    return values;
}

TEST_F(PPDockProjectTest, TheDockTakesPartInProjectsThroughTheRegistry)
{
    // The registry holds IProject pointers, so the dock's address is taken as that base type;
    // after the reset below it is only compared and not followed.
    const IProject *participant = &dock();
    EXPECT_NE(std::find(std::begin(IProject::s_ppPtr), std::end(IProject::s_ppPtr), participant),
              std::end(IProject::s_ppPtr));
    CIniFile project;
    // Goes through the static Save instead of the dock's own SaveProject, so the dock's key can
    // only appear if the registry called it. StencilAmount suits this because it is written even
    // with no stencils.
    EXPECT_TRUE(IProject::Save(project, m_folder.path()));
    EXPECT_TRUE(project.Contains(DockKey(QStringLiteral("StencilAmount"))));
    // Destroying the dock has to take it out of the registry, otherwise the next save of a project
    // would call an object that no longer exists.
    m_dock.reset();
    EXPECT_EQ(std::find(std::begin(IProject::s_ppPtr), std::end(IProject::s_ppPtr), participant),
              std::end(IProject::s_ppPtr));
}

// Every key written once; in a new session the read keys come back with their
// values and the others stand as the new dock had them.
TEST_F(PPDockProjectTest, EveryKeyRoundTripsOrKeepsTheNewSessionsValue)
{
    ChangeEverything();
    const CIniFile stored = Saved();
    QStringList keys = stored.Keys();
    keys.sort();
    EXPECT_EQ(keys, ExpectedKeys(2));

    NewSession();
    // The baseline for the unread keys, so it has to be saved before the load. The new dock has no
    // stencils and its save lacks their keys, which is why the loop below compares only keys found
    // in both.
    const std::map<QString, QString> fresh = Values(Saved());
    const std::map<QString, QString> written = Values(stored);
    for (const auto &[key, value] : written) {
        // Each key shows something: the stored value differs from the new dock's.
        if (fresh.count(key)) {
            EXPECT_NE(fresh.at(key), value) << key.toStdString();
        }
    }

    dock().LoadProject(stored, m_folder.path());
    const std::map<QString, QString> reopened = Values(Saved());
    // Equal sizes together with the check that each written key is present mean that both saves
    // hold exactly the same keys.
    ASSERT_EQ(reopened.size(), written.size());
    for (const auto &[key, value] : written) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_EQ(reopened.count(key), 1u);
        // The graining goes to the grain of the first film type.
        if (key != DockKey(QStringLiteral("FilmTypGrainingSlider"))) {
            // An unread key such as RadarMode was stored as 1 but must show the new dock's value;
            // a read key such as POISize must show the stored one.
            EXPECT_EQ(reopened.at(key), IsUnread(key) ? fresh.at(key) : value);
        }
    }
    // The load selects film type 2 from the project, yet the graining is neither the stored 0.9
    // nor that entry's 0.1 but entry 0's 0.3.
    EXPECT_EQ(dock().m_pFilmTypGrainingSlider->GetValueInt(), 30);

    // The stored off toggles were each clicked once, so the list followed.
    EXPECT_EQ(m_controls->toggleClicks, (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(m_controls->panoramaClicks, 1);
    EXPECT_EQ(MP_UI_GetPanoramaMode(), 1);
    EXPECT_EQ(MP_UI_GetRadiusDisplayMode(), 1);
    EXPECT_EQ(MP_UI_GetFilmTypeAfterPPMode(), 0);
    EXPECT_TRUE(dock().m_pFilmTypPreButton->isChecked());
    // The engine's two modes have to follow the restored buttons. The painter was stored as off,
    // so its mode goes from the session's 1 to 0.
    EXPECT_EQ(MP_UI_GetPPStencilCopyMode(), dock().m_pStencilActiveButton->isChecked() ? 1 : 0);
    EXPECT_EQ(MP_UI_GetPPSelectiveCalcMode(), 0);
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 3);
    EXPECT_EQ(Recomputes(), 0) << "the project's opening recomputes once everything is in";
}

TEST_F(PPDockProjectTest, AProjectWithoutDockKeysGivesTheListedDefaults)
{
    ChangeEverything();
    Dock &d = dock();
    // Read before the load, because for these a missing key means that the present value stays,
    // unlike the grey values or the film type, which go to fixed defaults.
    const float brightness = d.m_pSharpenGeneralBrightnessSlider->GetValueF();
    const float intensity = d.m_pFilmTypIntensitySlider->GetValueF();
    const float radarX = d.m_fRadarActualX;
    const float trend = d.m_Optimizers[2].userTrend;

    // A new project leaves every category shown.
    for (QPushButton *toggle : m_controls->toggles)
        toggle->setChecked(true);

    // An empty project, so each lookup misses. The toggles were switched back on with setChecked,
    // which sends no click, so the counters still stand at 0 and the load alone brings them to 1.
    d.LoadProject(CIniFile(), m_folder.path());

    EXPECT_FALSE(m_controls->toneMapping->IsOpened());
    EXPECT_FALSE(m_controls->postProcess->IsOpened());
    for (QPushButton *toggle : m_controls->toggles)
        EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(m_controls->toggleClicks, (std::array<int, 6>{1, 1, 1, 1, 1, 1})) << "the list followed each";
    EXPECT_FALSE(m_controls->panorama->isChecked());
    EXPECT_FALSE(m_controls->panoramaMode->isChecked());
    EXPECT_FALSE(m_controls->radius->isChecked());
    EXPECT_EQ(MP_UI_GetPanoramaMode(), 0);
    EXPECT_EQ(MP_UI_GetRadiusDisplayMode(), 0);
    EXPECT_FLOAT_EQ(d.GetGreyScaleColorValue(), 0.5f);
    EXPECT_FLOAT_EQ(d.GetGreyScaleSaturationValue(), 0.0f);
    EXPECT_EQ(d.m_pFilmTypComboBox->currentIndex(), 0);
    EXPECT_EQ(d.m_pFilmTypGrainingSlider->GetValueInt(), 30) << "the grain of entry 0";
    // Stays at the changed value although the film type goes back to entry 0: selecting the entry
    // brings its grain along, not an intensity.
    EXPECT_FLOAT_EQ(d.m_pFilmTypIntensitySlider->GetValueF(), intensity);
    EXPECT_EQ(MP_UI_GetFilmTypeAfterPPMode(), 1);
    EXPECT_TRUE(d.m_pFilmTypPostButton->isChecked());
    EXPECT_FALSE(d.m_pFilmTypPreButton->isChecked());
    EXPECT_EQ(MP_UI_GetTonemappingMultipleMode(), 0);
    EXPECT_TRUE(d.m_pTonemappingDaylightButton->isChecked());
    EXPECT_FALSE(d.m_pTonemappingNightButton->isChecked());
    EXPECT_EQ(d.m_pTonemappingEdgeProtectSlider->GetValueInt(), d.m_pTonemappingEdgeProtectSlider->GetCenterValueInt());
    EXPECT_EQ(d.getStructureType(), 0);
    EXPECT_FLOAT_EQ(d.m_pStructureSmoothingSlider->GetValueF(), 0.25f);
    for (OrvSlider *slider : d.m_pStructureSliders)
        EXPECT_FLOAT_EQ(slider->GetValueF(), 1.0f);
    EXPECT_EQ(d.POIPosition(), QPointF(0.5, 0.5));
    EXPECT_TRUE(d.m_ProjectStencils.isEmpty());
    // Everything else as it was.
    EXPECT_TRUE(d.m_pPOIButton->isChecked());
    EXPECT_FLOAT_EQ(d.m_pSharpenGeneralBrightnessSlider->GetValueF(), brightness);
    EXPECT_FLOAT_EQ(d.m_fRadarActualX, radarX);
    EXPECT_FLOAT_EQ(d.m_Optimizers[2].userTrend, trend);
    // Index 6 is the last of the seven categories; its record was set to true and a load without
    // keys must not clear it.
    EXPECT_TRUE(d.m_pSharpenGeneralActiveValues[6]);
    EXPECT_FALSE(d.m_pSelectivePainterActiveButton->isChecked());
}

TEST_F(PPDockProjectTest, ListTogglesAreOnlyEverSwitchedOff)
{
    struct SCase
    {
        bool checkedBefore;
        const char *stored; // nullptr: no key
        bool checkedAfter;
        int clicks;
    };
    // A missing key counts as off: checked with no key ends unchecked after one click. A stored
    // "true" does not switch anything on: unchecked stays unchecked with no click. A click happens
    // only when the button is on and the project does not say "true".
    const SCase cases[] = {
        {true, "false", false, 1}, {true, "true", true, 0},  {true, nullptr, false, 1},
        {false, "true", false, 0}, {false, "false", false, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.checkedBefore << " " << (c.stored ? c.stored : "-"));
        // Cleared for each case because the counters would otherwise add up, and the second case
        // would see the click of the first.
        m_controls->toggleClicks = {};
        m_controls->toggles[0]->setChecked(c.checkedBefore);
        CIniFile project;
        if (c.stored)
            project.SetValue(DockKey(QStringLiteral("EnhanceButton")), QString::fromLatin1(c.stored));
        dock().LoadProject(project, m_folder.path());
        EXPECT_EQ(m_controls->toggles[0]->isChecked(), c.checkedAfter);
        EXPECT_EQ(m_controls->toggleClicks[0], c.clicks);
    }
}

// Before the lists hand over their controls, the panorama mode and the radius
// display travel as the engine's modes; the panels and toggles stay out.
TEST_F(PPDockProjectTest, WithoutListControlsTheEnginesModesTravel)
{
    dock().SetProjectListControls({});
    MP_UI_SetPanoramaMode(1);
    MP_UI_SetRadiusDisplayMode(1);
    const CIniFile stored = Saved();
    EXPECT_TRUE(stored.Value(DockKey(QStringLiteral("ParnoramaMode"))).toBool());
    EXPECT_TRUE(stored.Value(DockKey(QStringLiteral("RadiusDisplay"))).toBool());
    EXPECT_FALSE(stored.Contains(DockKey(QStringLiteral("ToneMapping"))));
    EXPECT_FALSE(stored.Contains(DockKey(QStringLiteral("EnhanceButton"))));
    EXPECT_FALSE(stored.Contains(DockKey(QStringLiteral("PanoramaButton"))));

    // Both modes are put back to 0, so the 1 seen after the load can only come from the project.
    // The load of an empty project then shows that missing keys switch them off again.
    MP_UI_SetPanoramaMode(0);
    MP_UI_SetRadiusDisplayMode(0);
    dock().LoadProject(stored, m_folder.path());
    EXPECT_EQ(MP_UI_GetPanoramaMode(), 1);
    EXPECT_EQ(MP_UI_GetRadiusDisplayMode(), 1);
    dock().LoadProject(CIniFile(), m_folder.path());
    EXPECT_EQ(MP_UI_GetPanoramaMode(), 0);
    EXPECT_EQ(MP_UI_GetRadiusDisplayMode(), 0);
}

TEST_F(PPDockProjectTest, TheGreyValuesComeBackOnlyTogether)
{
    struct SCase
    {
        bool colour, saturation;
        float expectedColour, expectedSaturation;
    };
    // With only one of the two keys both values fall to their defaults, 0.5 and 0: a stored colour
    // of 0.25 without a saturation gives 0.5, not 0.25. Only the last case takes over what is
    // stored.
    const SCase cases[] = {{true, false, 0.5f, 0.0f}, {false, true, 0.5f, 0.0f}, {true, true, 0.25f, 0.5f}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.colour << c.saturation);
        // Both sliders start at 0.75, which is neither a default nor a stored value, so a load
        // that left them alone would fail in each case. The comparison allows 0.002 because the
        // values pass through a slider.
        dock().m_pGreyScaleColorSlider->SetValueF(0.75f);
        dock().m_pGreyScaleSaturationSlider->SetValueF(0.75f);
        CIniFile project;
        if (c.colour)
            project.SetValue(DockKey(QStringLiteral("GreyScaleColor")), 0.25f);
        if (c.saturation)
            project.SetValue(DockKey(QStringLiteral("GreyScaleSaturation")), 0.5f);
        dock().LoadProject(ThroughFile(project), m_folder.path());
        EXPECT_NEAR(dock().GetGreyScaleColorValue(), c.expectedColour, 0.002f);
        EXPECT_NEAR(dock().GetGreyScaleSaturationValue(), c.expectedSaturation, 0.002f);
        // The load must also reach the preset, exactly as the dock reports it. The reset button is
        // enabled only in the last case, where the values are away from their defaults.
        EXPECT_EQ(m_preset.GetGreyScaleColor(), dock().GetGreyScaleColorValue());
        EXPECT_EQ(dock().m_pGreyScaleResetButton->isEnabled(), c.colour && c.saturation);
    }
}

TEST_F(PPDockProjectTest, StencilsTakeDefaultsForMissingKeysAndGoBackUnchanged)
{
    CIniFile project;
    // The amount decides how many stencils there are, not the groups found: Stencil1 has no key
    // and Stencil2 only a radius, and still three must come back.
    project.SetValue(DockKey(QStringLiteral("StencilAmount")), 3u);
    project.SetValue(DockKey(QStringLiteral("Stencil0/srcx")), 0.123456789);
    project.SetValue(DockKey(QStringLiteral("Stencil0/srcy")), 0.25);
    project.SetValue(DockKey(QStringLiteral("Stencil0/opacity")), 0.5);
    project.SetValue(DockKey(QStringLiteral("Stencil0/dstx")), 0.75);
    project.SetValue(DockKey(QStringLiteral("Stencil0/dsty")), 0.875);
    project.SetValue(DockKey(QStringLiteral("Stencil0/findbestmatch")), false);
    project.SetValue(DockKey(QStringLiteral("Stencil2/radius")), 0.04f);
    dock().LoadProject(ThroughFile(project), m_folder.path());

    // A reference to the dock's own list, not a copy. The last load of this test empties it, so it
    // must not be used for the earlier values after that.
    const QVector<SStencilData> &stencils = dock().m_ProjectStencils;
    ASSERT_EQ(stencils.size(), 3);
    EXPECT_EQ(stencils[0].dSrcX, double(0.123456789f)) << "read in single precision";
    EXPECT_EQ(stencils[0].dSrcY, 0.25);
    EXPECT_FLOAT_EQ(stencils[0].fRadiusRel, 0.025f) << "no radius key: the default";
    EXPECT_FLOAT_EQ(stencils[0].fOpacity, 0.5f);
    EXPECT_EQ(stencils[0].dDstX, 0.75);
    EXPECT_EQ(stencils[0].dDstY, 0.875);
    EXPECT_FALSE(stencils[0].bFindBestMatch);
    // A group with no key at all: a default stencil in the middle.
    EXPECT_EQ(stencils[1].dSrcX, 0.5);
    EXPECT_EQ(stencils[1].dDstY, 0.5);
    EXPECT_FLOAT_EQ(stencils[1].fRadiusRel, 0.025f);
    EXPECT_FLOAT_EQ(stencils[1].fOpacity, 1.0f);
    EXPECT_TRUE(stencils[1].bFindBestMatch);
    EXPECT_FLOAT_EQ(stencils[2].fRadiusRel, 0.04f);

    const CIniFile saved = Saved();
    EXPECT_EQ(saved.Value(DockKey(QStringLiteral("StencilAmount"))).toInt(), 3);
    // An exact comparison on purpose: the text has to carry enough digits for the same number to
    // come back, so that saving and opening again does not shift a stencil.
    EXPECT_EQ(saved.Value(DockKey(QStringLiteral("Stencil0/srcx"))).toString().toDouble(), double(0.123456789f));
    EXPECT_EQ(saved.Value(DockKey(QStringLiteral("Stencil0/radius"))).toString().toFloat(), 0.025f);
    EXPECT_EQ(saved.Value(DockKey(QStringLiteral("Stencil2/radius"))).toString().toFloat(), 0.04f);
    EXPECT_FALSE(saved.Value(DockKey(QStringLiteral("Stencil0/findbestmatch"))).toBool());

    // The next project's load starts the stencils afresh.
    dock().LoadProject(CIniFile(), m_folder.path());
    EXPECT_TRUE(dock().m_ProjectStencils.isEmpty());
    EXPECT_EQ(Saved().Value(DockKey(QStringLiteral("StencilAmount"))).toInt(), 0);
}

// Qt 4 wrote every float as a variant of four bytes; such a project opens
// with its values, and any other encoded value is ignored.
TEST_F(PPDockProjectTest, AProjectWithQt4FloatVariantsOpens)
{
    dock().m_pPOISizeSlider->SetValueF(0.75f);
    // Read back from the slider instead of assuming 0.75, as the slider may round. The encoded int
    // in the project must leave exactly this value in place.
    const float size = dock().m_pPOISizeSlider->GetValueF();
    EXPECT_FALSE(dock().m_pStencilGroupBox->isHidden());
    // The reader reports a value it ignores on standard output, and the test looks for the key's
    // name there. The capture ends right after the read, so later failure messages are printed
    // normally.
    testing::internal::CaptureStdout();
    // The doubled backslashes put single ones into the file, where they are escapes inside a value
    // and the group separator in a key: Stencil0\radius in the file is the key Stencil0/radius.
    const CIniFile project = FromText("[PostProcessingDock]\n"
                                      "GreyScaleColor=@Variant(\\0\\0\\0\\x87>\\x80\\0\\0)\n"
                                      "GreyScaleSaturation=@Variant(\\0\\0\\0\\x87?\\0\\0\\0)\n"
                                      "POIPositionX=@Variant(\\0\\0\\0\\x87>\\x80\\0\\0)\n"
                                      "POIPositionY=@Variant(\\0\\0\\0\\x87?@\\0\\0)\n"
                                      "POISize=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n"
                                      "m_pSharpenGeneralColorSlider=@Variant(\\0\\0\\0\\x87?@\\0\\0)\n"
                                      "StencilAmount=1\n"
                                      "Stencil0\\radius=@Variant(\\0\\0\\0\\x87=\\0\\0\\0)\n"
                                      "Stencil0\\srcx=@Variant(\\0\\0\\0\\x87>\\x80\\0\\0)\n"
                                      "SplittedModeExpertChecked=true\n"
                                      "SplittedModeFinishChecked=false\n",
                                      m_folder);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("POISize"), std::string::npos) << printed;

    dock().LoadProject(project, m_folder.path());
    EXPECT_NEAR(dock().GetGreyScaleColorValue(), 0.25f, 0.002f);
    EXPECT_NEAR(dock().GetGreyScaleSaturationValue(), 0.5f, 0.002f);
    EXPECT_EQ(dock().POIPosition(), QPointF(0.25, 0.75));
    EXPECT_FLOAT_EQ(dock().m_pPOISizeSlider->GetValueF(), size) << "an encoded int is no value";
    EXPECT_NEAR(dock().GetSharpenGeneralColorValue(), 0.75f, 0.003f);
    ASSERT_EQ(dock().m_ProjectStencils.size(), 1);
    EXPECT_FLOAT_EQ(dock().m_ProjectStencils[0].fRadiusRel, 0.03125f);
    EXPECT_EQ(dock().m_ProjectStencils[0].dSrcX, 0.25);
    // The expert's mode comes from the project.
    EXPECT_TRUE(dock().m_pExpertModeButton->isChecked());
    EXPECT_FALSE(dock().m_pFinishModeButton->isChecked());
    // Expert mode hides the stencil and painter groups, which the check at the start found not
    // hidden. isHidden looks at the widget's own state and so works even when the dock is not on
    // screen.
    EXPECT_TRUE(dock().m_pStencilGroupBox->isHidden());
    EXPECT_TRUE(dock().m_pSelectivePainterGroupBox->isHidden());
    // Never written: a saved project does not carry the mode.
    EXPECT_FALSE(Saved().Contains(DockKey(QStringLiteral("SplittedModeExpertChecked"))));
}

// Counts and values from a damaged or hostile file end inside their ranges;
// a count of a billion stencils is read as the painter's 200 at once.
TEST_F(PPDockProjectTest, HostileValuesEndBounded)
{
    struct SAmount
    {
        const char *stored;
        int kept;
    };
    // Above the limit the count ends at 200, so 201 loses one; a negative count, no number and
    // 4294967295 all end at 0. The 2 shows that an ordinary count passes unchanged.
    for (const SAmount &c : {SAmount{"1000000000", 200}, SAmount{"201", 200}, SAmount{"-5", 0}, SAmount{"nan", 0},
                             SAmount{"4294967295", 0}, SAmount{"2", 2}}) {
        SCOPED_TRACE(c.stored);
        CIniFile project;
        project.SetValue(DockKey(QStringLiteral("StencilAmount")), QString::fromLatin1(c.stored));
        dock().LoadProject(project, m_folder.path());
        EXPECT_EQ(dock().m_ProjectStencils.size(), c.kept);
    }

    // Each number is brought into its range: srcx 5 becomes 1, srcy -3 becomes 0, infinities go to
    // the nearer end, and "nan" or "nonsense" count as 0 before the range applies. Keys that are
    // absent still give the stencil defaults, as for most of the 200.
    const CIniFile project = FromText("[PostProcessingDock]\n"
                                      "StencilAmount=1000000000\n"
                                      "Stencil0\\srcx=5\nStencil0\\srcy=-3\nStencil0\\radius=7\n"
                                      "Stencil0\\opacity=1e300\nStencil0\\dstx=inf\nStencil0\\dsty=-inf\n"
                                      "Stencil1\\srcx=nan\nStencil1\\radius=0.0001\nStencil1\\opacity=-2\n"
                                      "Stencil1\\dstx=nonsense\nStencil1\\findbestmatch=0\n"
                                      "Stencil199\\radius=0.03\nStencil200\\radius=0.04\n"
                                      "GreyScaleColor=1e300\nGreyScaleSaturation=nan\n"
                                      "POIPositionX=nan\nPOIPositionY=7\nPOISize=-1e300\n"
                                      "m_pSharpenPresetComboBox=1000000000\n"
                                      "m_pSharpenPresetComboBoxValues3=-7\n"
                                      "m_pSharpenGeneralFogValues3=1e300\n"
                                      "m_pSharpenCat2RadiusValues3=nan\n"
                                      "m_pSharpenCat1IntensitySlider=2\n"
                                      "FilmTypPrePost=-1000000000\n",
                                      m_folder);
    dock().LoadProject(project, m_folder.path());

    const QVector<SStencilData> &stencils = dock().m_ProjectStencils;
    ASSERT_EQ(stencils.size(), 200);
    EXPECT_EQ(stencils[0].dSrcX, 1.0);
    EXPECT_EQ(stencils[0].dSrcY, 0.0);
    EXPECT_FLOAT_EQ(stencils[0].fRadiusRel, SStencilData::fRADIUS_REL_MAX);
    EXPECT_FLOAT_EQ(stencils[0].fOpacity, 1.0f);
    EXPECT_EQ(stencils[0].dDstX, 1.0);
    EXPECT_EQ(stencils[0].dDstY, 0.0);
    EXPECT_EQ(stencils[1].dSrcX, 0.0) << "no number reads as 0";
    // The radius has a lower limit above zero, so 0.0001 is raised to the minimum, while an
    // opacity of -2 goes down to 0.
    EXPECT_FLOAT_EQ(stencils[1].fRadiusRel, SStencilData::fRADIUS_REL_MIN);
    EXPECT_FLOAT_EQ(stencils[1].fOpacity, 0.0f);
    EXPECT_EQ(stencils[1].dDstX, 0.0);
    EXPECT_FALSE(stencils[1].bFindBestMatch);
    // Index 199 is the last one kept, and its own radius shows that keys are read up to the end.
    // The file also has a Stencil200, which falls beyond the limit.
    EXPECT_FLOAT_EQ(stencils[199].fRadiusRel, 0.03f);
    // Checks all 200, including those with few or no keys. A NaN would fail too, since it compares
    // false with both bounds. ASSERT stops at the first bad stencil instead of reporting each one.
    for (const SStencilData &s : stencils) {
        for (double v : {s.dSrcX, s.dSrcY, s.dDstX, s.dDstY, double(s.fOpacity)})
            ASSERT_TRUE(v >= 0.0 && v <= 1.0);
        ASSERT_TRUE(s.fRadiusRel >= SStencilData::fRADIUS_REL_MIN && s.fRadiusRel <= SStencilData::fRADIUS_REL_MAX);
    }

    EXPECT_FLOAT_EQ(dock().GetGreyScaleColorValue(), 1.0f);
    EXPECT_FLOAT_EQ(dock().GetGreyScaleSaturationValue(), 0.0f);
    EXPECT_EQ(dock().POIPosition(), QPointF(0.0, 1.0));
    EXPECT_FLOAT_EQ(dock().m_pPOISizeSlider->GetValueF(), 0.0f);
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), -1) << "an index outside the list: no current row";
    // The remembered row of a category comes back as stored, unlike the float records next to it,
    // which are held between 0 and 1: 1e300 becomes 1 and NaN becomes 0.
    EXPECT_EQ(dock().m_pSharpenPresetComboBoxValues[3], -7);
    EXPECT_FLOAT_EQ(dock().m_pSharpenGeneralFogValues[3], 1.0f);
    EXPECT_FLOAT_EQ(dock().m_pSharpenCat2RadiusValues[3], 0.0f);
    EXPECT_FLOAT_EQ(dock().GetSharpenCat1IntensityValue(), 1.0f);
    // An order value far outside 0 and 1 ends as 1, the same as without a key, and the button
    // agrees with the engine's mode.
    EXPECT_EQ(MP_UI_GetFilmTypeAfterPPMode(), 1);
    EXPECT_TRUE(dock().m_pFilmTypPostButton->isChecked());

    // Written back, everything stays within the project's limits.
    const CIniFile saved = Saved();
    // The billion from the file must not travel on: the saved count is the 200 actually kept, no
    // group 200 is written, and the opacity of 1e300 is stored as 1.
    EXPECT_EQ(saved.Value(DockKey(QStringLiteral("StencilAmount"))).toInt(), 200);
    EXPECT_FALSE(saved.Contains(DockKey(QStringLiteral("Stencil200/radius"))));
    EXPECT_EQ(saved.Value(DockKey(QStringLiteral("Stencil0/opacity"))).toString().toFloat(), 1.0f);
}

} // namespace
