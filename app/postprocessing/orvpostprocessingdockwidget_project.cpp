// The dock's keys in project files. Saving writes what the panels hold;
// opening puts them back in a fixed order, from the state a new project
// left. Not every panel comes back from its keys: the film type, the light
// effect and the structure assistant start from fixed values, the optimizer
// and the magnifier keep what they showed, and the editing mode is read but
// never written.
//
// A project file may come from anywhere. What does not read as a number
// reads as 0, every fraction ends inside 0..1, and the stencils are bounded
// in number and held to their ranges before anything keeps them.

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvcollapsible.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace
{
using Dock = OrvPostProcessingDockWidget;

// The prefix keeps the dock's keys in one section of the project. QLatin1String takes the bytes as
// Latin-1, so key names have to stay plain ASCII to read the same everywhere. Key("POISize") gives
// PostProcessingDock/POISize.
QString Key(const char *name)
{
    return QStringLiteral("PostProcessingDock/") + QLatin1String(name);
}

// The number follows the name without a separator, so Key("Stencil", 3) ends in Stencil3. Callers
// choose where the count starts: the stencils and the sharpening records count from 0, the
// structure sliders from 1.
QString Key(const char *name, int index)
{
    return Key(name) + QString::number(index);
}

// A key below the group of stencil i, or of the recover values of structure
// type i.
QString SubKey(const char *group, int index, const char *name)
{
    // Here a slash sets the name apart: SubKey("Stencil", 2, "srcx") gives
    // PostProcessingDock/Stencil2/srcx. Saving and opening both build their paths here, so a
    // change of the form would cut off projects already saved.
    return Key(group, index) + QLatin1Char('/') + QLatin1String(name);
}

// ---- reading -------------------------------------------------------------------

// Hand-written numbers are read too; anything else is false, 0 or 0.0.
bool ReadBool(const CIniFile &project, const QString &key)
{
    return project.Value(key).toBool();
}

int ReadInt(const CIniFile &project, const QString &key)
{
    bool ok = false;
    // toInt takes whole numbers within the range of int only. Text such as 2.5 or 5000000000 fails
    // and gives 0, not a rounded or cut value; spaces around the number do no harm.
    const int value = project.Value(key).toString().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The number as a double, so that a huge one is bounded before it becomes a
// float; NaN reads as 0 like any text that is no number.
double ReadNumber(const CIniFile &project, const QString &key)
{
    bool ok = false;
    const double value = project.Value(key).toString().trimmed().toDouble(&ok);
    return ok && !std::isnan(value) ? value : 0.0;
}

// Slider positions, points and the grey values: fractions of their range.
float ReadFraction(const CIniFile &project, const QString &key)
{
    // The bound comes before the cast because converting a double beyond the range of float is
    // undefined. A stored 1.7 gives 1.0 and a stored -3 gives 0.0.
    return static_cast<float>(std::clamp(ReadNumber(project, key), 0.0, 1.0));
}

// A missing key leaves the slider where it stands, but a key with unreadable text moves it to 0.
// The null test lets callers pass a control that this dock never built.
void ReadFractionIfPresent(const CIniFile &project, const QString &key, OrvSlider *slider)
{
    if (slider && project.Contains(key))
        slider->SetValueF(ReadFraction(project, key));
}

// setChecked emits toggled on a change but never clicked, so a handler tied to clicked does not
// run. That is why the load calls its Set and Setup methods itself after reading a group of
// buttons.
void ReadCheckedIfPresent(const CIniFile &project, const QString &key, QAbstractButton *button)
{
    if (button && project.Contains(key))
        button->setChecked(ReadBool(project, key));
}

// The overloads let the restore records be loaded with one call form; the type of the array
// element picks the reader. A missing key leaves the value untouched.
void ReadIfPresent(const CIniFile &project, const QString &key, bool &value)
{
    if (project.Contains(key))
        value = ReadBool(project, key);
}

void ReadIfPresent(const CIniFile &project, const QString &key, int &value)
{
    if (project.Contains(key))
        value = ReadInt(project, key);
}

// Unlike the int overload, this one bounds what it reads to 0..1, as for the sliders these records
// belong to.
void ReadIfPresent(const CIniFile &project, const QString &key, float &value)
{
    if (project.Contains(key))
        value = ReadFraction(project, key);
}

// ---- writing ---------------------------------------------------------------------

void WriteChecked(CIniFile &project, const QString &key, const QAbstractButton *button)
{
    // Without the button no key is written, and ReadCheckedIfPresent leaves its button alone when
    // the key is missing.
    if (button)
        project.SetValue(key, button->isChecked());
}

void WriteFraction(CIniFile &project, const QString &key, const OrvSlider *slider)
{
    // The position is stored as the slider's fraction, the same scale ReadFraction bounds to 0..1
    // on the way back.
    if (slider)
        project.SetValue(key, slider->GetValueF());
}

// ---- the sharpening panel's keys, in the order of saving and loading --------------

struct SButtonKey
{
    const char *key;
    // A pointer to member names the field, not a control, so the table can be constant and shared.
    // The control is looked up through this->* at the time of use and may be null then; the read
    // and write helpers test for that.
    QPushButton *Dock::*button;
};

struct SSliderKey
{
    const char *key;
    // Works as in SButtonKey, for the sliders.
    OrvSlider *Dock::*slider;
};

// One table serves both directions, so a key cannot be saved under one name and read under
// another. The texts are the file format: renaming a member must not change its text, or projects
// already saved lose the value.
const SButtonKey kSharpenPresetCategoryKeys[] = {
    {"m_pSharpenPresetCat1Button", &Dock::m_pSharpenPresetCat1Button},
    {"m_pSharpenPresetCat2Button", &Dock::m_pSharpenPresetCat2Button},
    {"m_pSharpenPresetCat3Button", &Dock::m_pSharpenPresetCat3Button},
    {"m_pSharpenPresetCat4Button", &Dock::m_pSharpenPresetCat4Button},
    {"m_pSharpenPresetCat5Button", &Dock::m_pSharpenPresetCat5Button},
    {"m_pSharpenPresetCat6Button", &Dock::m_pSharpenPresetCat6Button},
    {"m_pSharpenPresetCat7Button", &Dock::m_pSharpenPresetCat7Button},
};

// These follow the preset index on opening, so the stored slider positions have the last word over
// the preset's choice.
const SSliderKey kSharpenGeneralSliderKeys[] = {
    {"m_pSharpenGeneralFogSlider", &Dock::m_pSharpenGeneralFogSlider},
    {"m_pSharpenGeneralBrillanceSlider", &Dock::m_pSharpenGeneralBrillanceSlider},
    {"m_pSharpenGeneralBrightnessSlider", &Dock::m_pSharpenGeneralBrightnessSlider},
    {"m_pSharpenGeneralColorSlider", &Dock::m_pSharpenGeneralColorSlider},
    {"m_pSharpenGeneralDetailSlider", &Dock::m_pSharpenGeneralDetailSlider},
};

// The method buttons, the ten colour buttons and method 1's basis buttons.
const SButtonKey kSharpenButtonKeys[] = {
    {"m_pSharpenCategory1Button", &Dock::m_pSharpenCategory1Button},
    {"m_pSharpenCategory2Button", &Dock::m_pSharpenCategory2Button},
    {"m_pSharpenCategory3Button", &Dock::m_pSharpenCategory3Button},
    {"m_pSharpenRGB0Button", &Dock::m_pSharpenRGB0Button},
    {"m_pSharpenRGB1Button", &Dock::m_pSharpenRGB1Button},
    {"m_pSharpenRGB2Button", &Dock::m_pSharpenRGB2Button},
    {"m_pSharpenRGB3Button", &Dock::m_pSharpenRGB3Button},
    {"m_pSharpenRGB4Button", &Dock::m_pSharpenRGB4Button},
    {"m_pSharpenRGB5Button", &Dock::m_pSharpenRGB5Button},
    {"m_pSharpenRGB6Button", &Dock::m_pSharpenRGB6Button},
    {"m_pSharpenRGB7Button", &Dock::m_pSharpenRGB7Button},
    {"m_pSharpenRGB8Button", &Dock::m_pSharpenRGB8Button},
    {"m_pSharpenRGB9Button", &Dock::m_pSharpenRGB9Button},
    {"m_pSharpenCat1TypLumButton", &Dock::m_pSharpenCat1TypLumButton},
    {"m_pSharpenCat1TypRGBButton", &Dock::m_pSharpenCat1TypRGBButton},
};

// Read after the method and colour buttons. A new slider needs a line here to be saved and opened,
// and one in kRestoreKeys if each category is to remember it.
const SSliderKey kSharpenMethodSliderKeys[] = {
    {"m_pSharpenCat1IntensitySlider", &Dock::m_pSharpenCat1IntensitySlider},
    {"m_pSharpenCat1QualitySlider", &Dock::m_pSharpenCat1QualitySlider},
    {"m_pSharpenCat1DeNoiseSlider", &Dock::m_pSharpenCat1DeNoiseSlider},
    {"m_pSharpenCat2IntensitySlider", &Dock::m_pSharpenCat2IntensitySlider},
    {"m_pSharpenCat2RadiusSlider", &Dock::m_pSharpenCat2RadiusSlider},
    {"m_pSharpenCat2QualitySlider", &Dock::m_pSharpenCat2QualitySlider},
    {"m_pSharpenCat2FeinheitSlider", &Dock::m_pSharpenCat2FeinheitSlider},
    {"m_pSharpenCat2DeNoiseSlider", &Dock::m_pSharpenCat2DeNoiseSlider},
    {"m_pSharpenCat3IntensitySlider", &Dock::m_pSharpenCat3IntensitySlider},
    {"m_pSharpenCat3FeinheitSlider", &Dock::m_pSharpenCat3FeinheitSlider},
    {"m_pSharpenCat3DeNoiseSlider", &Dock::m_pSharpenCat3DeNoiseSlider},
};

// The restore records: one entry per preset category, in key order.
using BoolRecord = bool (Dock::*)[Dock::kSharpenCategories];
using IntRecord = int (Dock::*)[Dock::kSharpenCategories];
using FloatRecord = float (Dock::*)[Dock::kSharpenCategories];

// Exactly one of the three member pointers is set in an entry. Saving and opening test flags, then
// indexes, and take fractions without a test, so an entry with none of them set would go through a
// null pointer.
struct SRestoreKey
{
    const char *key;
    BoolRecord flags = nullptr;
    IntRecord indexes = nullptr;
    FloatRecord fractions = nullptr;
};

// The category number is added to each name, so the first entry is stored as
// m_pSharpenGeneralActiveValues0, m_pSharpenGeneralActiveValues1 and so on. The column that is
// filled must match the type of the array, which the compiler checks.
const SRestoreKey kRestoreKeys[] = {
    {"m_pSharpenGeneralActiveValues", &Dock::m_pSharpenGeneralActiveValues, nullptr, nullptr},
    {"m_pSharpenPresetComboBoxValues", nullptr, &Dock::m_pSharpenPresetComboBoxValues, nullptr},
    {"m_pSharpenGeneralFogValues", nullptr, nullptr, &Dock::m_pSharpenGeneralFogValues},
    {"m_pSharpenGeneralBrillanceValues", nullptr, nullptr, &Dock::m_pSharpenGeneralBrillanceValues},
    {"m_pSharpenGeneralBrightnessValues", nullptr, nullptr, &Dock::m_pSharpenGeneralBrightnessValues},
    {"m_pSharpenGeneralColorValues", nullptr, nullptr, &Dock::m_pSharpenGeneralColorValues},
    {"m_pSharpenGeneralDetailValues", nullptr, nullptr, &Dock::m_pSharpenGeneralDetailValues},
    {"m_pSharpenCategory1ButtonValues", &Dock::m_pSharpenCategory1ButtonValues, nullptr, nullptr},
    {"m_pSharpenCategory2ButtonValues", &Dock::m_pSharpenCategory2ButtonValues, nullptr, nullptr},
    {"m_pSharpenCategory3ButtonValues", &Dock::m_pSharpenCategory3ButtonValues, nullptr, nullptr},
    {"m_pSharpenCat1LumValues", &Dock::m_pSharpenCat1LumValues, nullptr, nullptr},
    {"m_pSharpenCat1RGBValues", &Dock::m_pSharpenCat1RGBValues, nullptr, nullptr},
    {"m_pSharpenCat1IntensityValues", nullptr, nullptr, &Dock::m_pSharpenCat1IntensityValues},
    {"m_pSharpenCat1QualityValues", nullptr, nullptr, &Dock::m_pSharpenCat1QualityValues},
    {"m_pSharpenCat1DeNoiseValues", nullptr, nullptr, &Dock::m_pSharpenCat1DeNoiseValues},
    {"m_pSharpenCat2IntensityValues", nullptr, nullptr, &Dock::m_pSharpenCat2IntensityValues},
    {"m_pSharpenCat2RadiusValues", nullptr, nullptr, &Dock::m_pSharpenCat2RadiusValues},
    {"m_pSharpenCat2QualityValues", nullptr, nullptr, &Dock::m_pSharpenCat2QualityValues},
    {"m_pSharpenCat2FeinheitValues", nullptr, nullptr, &Dock::m_pSharpenCat2FeinheitValues},
    {"m_pSharpenCat2DeNoiseValues", nullptr, nullptr, &Dock::m_pSharpenCat2DeNoiseValues},
    {"m_pSharpenCat3IntensityValues", nullptr, nullptr, &Dock::m_pSharpenCat3IntensityValues},
    {"m_pSharpenCat3FeinheitValues", nullptr, nullptr, &Dock::m_pSharpenCat3FeinheitValues},
    {"m_pSharpenCat3DeNoiseValues", nullptr, nullptr, &Dock::m_pSharpenCat3DeNoiseValues},
};

// Entry i names controls.categoryToggles[i]. Both loops over the toggles index this table without
// a bound of their own, so a further toggle needs its name here, at the same place.
const char *const kCategoryToggleKeys[] = {"EnhanceButton",  "GeometryButton", "ExposureButton",
                                           "ColorizeButton", "SmoothButton",   "ArtisticButton"};

// The middle part of the key: Gamma becomes OptimizerGammaChecked and OptimizerGammaTrend. The
// order is that of m_Optimizers, and each optimizer there needs an entry.
const char *const kOptimizerKeys[] = {"DeNoise", "Gamma", "Contrast", "Color", "Sharpen"};

// ---- the load's steps that need the lists' controls --------------------------------

// Panels and filter list: each category toggle stored as false ends
// unchecked through its click, so that its handler updates the list; one
// stored as true is left as it stands.
void LoadListState(const CIniFile &project, const Dock::SProjectListControls &controls)
{
    if (controls.toneMapping)
        controls.toneMapping->Collapse(ReadBool(project, Key("ToneMapping")));
    if (controls.postProcess)
        controls.postProcess->Collapse(ReadBool(project, Key("PostProcess")));

    for (size_t i = 0; i < controls.categoryToggles.size(); ++i) {
        QPushButton *toggle = controls.categoryToggles[i];
        // The load starts with all six checked; a click on an unchecked one
        // would check what the project stored as off.
        if (toggle && toggle->isChecked() && !ReadBool(project, Key(kCategoryToggleKeys[i])))
            toggle->click();
    }

    // click() inverts the button and emits clicked. From the unchecked state a stored true
    // therefore ends checked with its handler run; without the reset first, a button already on
    // would be switched off by the same click.
    if (QPushButton *toggle = controls.panoramaToggle) {
        toggle->setChecked(false);
        if (ReadBool(project, Key("PanoramaButton")))
            toggle->click();
    }

    // The spelling of this key is part of the file format. SaveListState writes it the same way,
    // and correcting it on one side would lose the setting of existing projects.
    const bool panorama = ReadBool(project, Key("ParnoramaMode"));
    if (QCheckBox *box = controls.panoramaMode) {
        // With a checkbox the engine gets the state read back from it, so the two cannot differ.
        box->setChecked(panorama);
        MP_UI_SetPanoramaMode(box->isChecked() ? 1 : 0);
    } else {
        // Without a checkbox the stored value goes to the engine directly, so the mode is restored
        // even when the list has no such control.
        MP_UI_SetPanoramaMode(panorama ? 1 : 0);
    }

    // Handled like the panorama mode: the button is set first and the engine follows it, or the
    // engine takes the stored value itself when there is no button.
    const bool radius = ReadBool(project, Key("RadiusDisplay"));
    if (QPushButton *toggle = controls.radiusDisplay) {
        toggle->setChecked(radius);
        MP_UI_SetRadiusDisplayMode(toggle->isChecked() ? 1 : 0);
    } else {
        MP_UI_SetRadiusDisplayMode(radius ? 1 : 0);
    }
}

void SaveListState(CIniFile &project, const Dock::SProjectListControls &controls)
{
    if (controls.toneMapping)
        project.SetValue(Key("ToneMapping"), controls.toneMapping->IsOpened());
    if (controls.postProcess)
        project.SetValue(Key("PostProcess"), controls.postProcess->IsOpened());
    for (size_t i = 0; i < controls.categoryToggles.size(); ++i)
        WriteChecked(project, Key(kCategoryToggleKeys[i]), controls.categoryToggles[i]);
    WriteChecked(project, Key("PanoramaButton"), controls.panoramaToggle);
    // The control decides when there is one; otherwise the engine's mode is saved, with any value
    // but 0 counted as on. This mirrors LoadListState, which sets the engine even without a
    // control.
    project.SetValue(Key("ParnoramaMode"),
                     controls.panoramaMode ? controls.panoramaMode->isChecked() : MP_UI_GetPanoramaMode() != 0);
    project.SetValue(Key("RadiusDisplay"),
                     controls.radiusDisplay ? controls.radiusDisplay->isChecked() : MP_UI_GetRadiusDisplayMode() != 0);
}

// The record of stencil i: defaults where the group has no key.
SStencilData ReadStencil(const CIniFile &project, int i)
{
    // Starts from the type's default values, so a group with only some of its keys, or none at
    // all, still gives a complete record.
    SStencilData data;
    // The target is a double but takes a float's precision: a stored 0.1 comes back as about
    // 0.1000000015. The bounds reach one picture size beyond 0..1 on both sides, so 5 becomes 2
    // and -7 becomes -1, and only then is the value narrowed.
    const auto coordinate = [&](const char *name, double &value) {
        // Stored in single precision; the value is bounded first.
        const QString key = SubKey("Stencil", i, name);
        if (project.Contains(key))
            value = static_cast<float>(std::clamp(ReadNumber(project, key), -1.0, 2.0));
    };
    // The same reading for float fields; a double reference cannot bind to them, hence the second
    // lambda.
    const auto number = [&](const char *name, float &value) {
        const QString key = SubKey("Stencil", i, name);
        if (project.Contains(key))
            value = static_cast<float>(std::clamp(ReadNumber(project, key), -1.0, 2.0));
    };
    coordinate("srcx", data.dSrcX);
    coordinate("srcy", data.dSrcY);
    number("radius", data.fRadiusRel);
    number("opacity", data.fOpacity);
    const QString match = SubKey("Stencil", i, "findbestmatch");
    if (project.Contains(match))
        data.bFindBestMatch = ReadBool(project, match);
    coordinate("dstx", data.dDstX);
    coordinate("dsty", data.dDstY);
    // The bounds of -1..2 above only keep the conversion to float defined. The ranges proper to
    // each field are applied here, once the whole record is read.
    return data.Clamped();
}

} // namespace

// ---- saving ----------------------------------------------------------------------------

bool OrvPostProcessingDockWidget::SaveProject(CIniFile &project, const QString &folder) const
{
    Q_UNUSED(folder);

    SaveListState(project, m_ProjectListControls);
    if (m_pRadarCollapsible)
        project.SetValue(Key("Radar"), m_pRadarCollapsible->IsOpened());

    // Both grey keys are written without a condition because opening wants the pair: with only one
    // of them present it uses neither.
    project.SetValue(Key("GreyScaleColor"), GetGreyScaleColorValue());
    project.SetValue(Key("GreyScaleSaturation"), GetGreyScaleSaturationValue());

    if (m_pFilmTypComboBox)
        project.SetValue(Key("FilmTyp"), m_pFilmTypComboBox->currentIndex());
    // 0 stands for the film type before the filters. This is the film setting that opening takes
    // from the file.
    project.SetValue(Key("FilmTypPrePost"), MP_UI_GetFilmTypeAfterPPMode());
    WriteFraction(project, Key("FilmTypIntensitySlider"), m_pFilmTypIntensitySlider);
    WriteFraction(project, Key("FilmTypGrainingSlider"), m_pFilmTypGrainingSlider);

    project.SetValue(Key("TonemappingMultipleMode"), MP_UI_GetTonemappingMultipleMode());
    WriteFraction(project, Key("TonemappingEdgeProtectExponent"), m_pTonemappingEdgeProtectSlider);

    project.SetValue(Key("StructureDetectionTyp"), getStructureType());
    WriteFraction(project, Key("StructureDetectionValueSmooth"), m_pStructureSmoothingSlider);
    // The keys count from 1 and the array from 0: m_pStructureSliders[0] is saved as
    // StructureDetectionValue1.
    for (int k = 0; k < 4; ++k)
        WriteFraction(project, Key("StructureDetectionValue", k + 1), m_pStructureSliders[size_t(k)]);
    // The type counts from 0 but its values from 1, so m_fStructureValues[0][0] goes to
    // StructureDetectionRecoverTyp0/Value1.
    for (int type = 0; type < kStructureTypes; ++type) {
        for (int k = 0; k < 4; ++k) {
            // The name needs a variable of its own: constData() points into the array, which has
            // to live until SubKey has copied the text.
            const QByteArray name = "Value" + QByteArray::number(k + 1);
            project.SetValue(SubKey("StructureDetectionRecoverTyp", type, name.constData()),
                             m_fStructureValues[type][k]);
        }
    }

    WriteFraction(project, Key("m_pOptimizeOpacitySlider"), m_pOptimizeOpacitySlider);
    // All the Checked keys are handed over before the Trend keys, which is why the optimizers are
    // walked twice.
    for (size_t i = 0; i < m_Optimizers.size(); ++i) {
        const QByteArray name = "Optimizer" + QByteArray(kOptimizerKeys[i]) + "Checked";
        WriteChecked(project, Key(name.constData()), m_Optimizers[i].button);
    }
    for (size_t i = 0; i < m_Optimizers.size(); ++i) {
        const QByteArray name = "Optimizer" + QByteArray(kOptimizerKeys[i]) + "Trend";
        project.SetValue(Key(name.constData()), m_Optimizers[i].userTrend);
    }

    // Asked for once, so that both stored coordinates belong to the same position.
    const QPointF point = POIPosition();
    WriteChecked(project, Key("POIActive"), m_pPOIButton);
    project.SetValue(Key("POIPositionX"), float(point.x()));
    project.SetValue(Key("POIPositionY"), float(point.y()));
    WriteFraction(project, Key("POISize"), m_pPOISizeSlider);
    WriteChecked(project, Key("POIOnSaveActive"), m_pPOIOnSaveButton);

    // The stencil window's stencils; without one, the opened project's
    // stencils go back as they came.
    const int stencils = std::min(StencilCount(), int(SStencilData::kMaxStencils));
    // The amount rules on opening: groups numbered at or above it are not read, even if the
    // project still holds some from a longer list.
    project.SetValue(Key("StencilAmount"), uint(stencils));
    for (int i = 0; i < stencils; ++i) {
        // One copy of the record supplies all the keys of the group. The names must match those in
        // ReadStencil, which falls back to its default for a name it does not find.
        const SStencilData data = StencilAt(i);
        project.SetValue(SubKey("Stencil", i, "srcx"), data.dSrcX);
        project.SetValue(SubKey("Stencil", i, "srcy"), data.dSrcY);
        project.SetValue(SubKey("Stencil", i, "radius"), data.fRadiusRel);
        project.SetValue(SubKey("Stencil", i, "opacity"), data.fOpacity);
        project.SetValue(SubKey("Stencil", i, "dstx"), data.dDstX);
        project.SetValue(SubKey("Stencil", i, "dsty"), data.dDstY);
        project.SetValue(SubKey("Stencil", i, "findbestmatch"), data.bFindBestMatch);
    }
    WriteChecked(project, Key("StencilActive"), m_pStencilActiveButton);
    WriteChecked(project, Key("SelectivePainterActive"), m_pSelectivePainterActiveButton);
    WriteChecked(project, Key("SelectivePainterOptimize"), m_pSelectivePainterOptimizerButton);

    project.SetValue(Key("RadarActualX"), m_fRadarActualX);
    project.SetValue(Key("RadarActualY"), m_fRadarActualY);
    // The layout is 0 or 1; a click on the magnifier swaps them through 1 - m_iRadarMode.
    project.SetValue(Key("RadarMode"), m_iRadarMode);
    // The last position is stored raw and may lie outside 0..1: a click on the magnifier calls
    // UpdateRadarLabel with -1, -1, which is kept here, while the actual position stays where it
    // was.
    project.SetValue(Key("RadarLastX"), m_fRadarLastX);
    project.SetValue(Key("RadarLastY"), m_fRadarLastY);
    project.SetValue(Key("RadarLocked"), m_bRadarLocked);

    for (const SButtonKey &entry : kSharpenPresetCategoryKeys)
        WriteChecked(project, Key(entry.key), this->*entry.button);
    // The index is -1 when the box has no current row. It is saved as such, and on opening
    // setCurrentIndex(-1) leaves the box without a row again.
    if (m_pSharpenPresetComboBox)
        project.SetValue(Key("m_pSharpenPresetComboBox"), m_pSharpenPresetComboBox->currentIndex());
    for (const SSliderKey &entry : kSharpenGeneralSliderKeys)
        WriteFraction(project, Key(entry.key), this->*entry.slider);
    for (const SButtonKey &entry : kSharpenButtonKeys)
        WriteChecked(project, Key(entry.key), this->*entry.button);
    for (const SSliderKey &entry : kSharpenMethodSliderKeys)
        WriteFraction(project, Key(entry.key), this->*entry.slider);

    // Every category's record, also one that holds nothing.
    for (int c = 0; c < kSharpenCategories; ++c) {
        for (const SRestoreKey &entry : kRestoreKeys) {
            // In the lines below the parentheses around this->*entry.flags are needed: the index
            // binds tighter than ->*, and the member is the whole array, from which [c] picks the
            // category.
            const QString key = Key(entry.key, c);
            if (entry.flags)
                project.SetValue(key, (this->*entry.flags)[c]);
            else if (entry.indexes)
                project.SetValue(key, (this->*entry.indexes)[c]);
            else
                project.SetValue(key, (this->*entry.fractions)[c]);
        }
    }
    // No step above reports a failure, so the result is true every time.
    return true;
}

// ---- opening -----------------------------------------------------------------------------

void OrvPostProcessingDockWidget::LoadProject(const CIniFile &project, const QString &folder)
{
    Q_UNUSED(folder);

    // 1, 2: panels, filter list, panorama and radius display.
    LoadListState(project, m_ProjectListControls);

    // 3: grey conversion, both values or neither.
    if (m_pGreyScaleColorSlider && m_pGreyScaleSaturationSlider) {
        // The blockers last to the end of this block. Listeners would otherwise run between the
        // two values and see the new colour with the old saturation.
        const QSignalBlocker colourBlocker(m_pGreyScaleColorSlider);
        const QSignalBlocker saturationBlocker(m_pGreyScaleSaturationSlider);
        const QString colourKey = Key("GreyScaleColor");
        const QString saturationKey = Key("GreyScaleSaturation");
        // A file with GreyScaleColor 0.8 but no saturation therefore opens with colour 0.5 and
        // saturation 0, not with a mixture of stored and standard values.
        const bool both = project.Contains(colourKey) && project.Contains(saturationKey);
        m_pGreyScaleColorSlider->SetValueF(both ? ReadFraction(project, colourKey) : 0.5f);
        m_pGreyScaleSaturationSlider->SetValueF(both ? ReadFraction(project, saturationKey) : 0.0f);
        // The sliders were silent while they were set, so this call and those below pass the
        // change on by hand.
        SetGreyScaleResetEnabled();
        const float colour = GetGreyScaleColorValue();
        const float saturation = GetGreyScaleSaturationValue();
        if (g_pOrvPresetsDockWidget)
            g_pOrvPresetsDockWidget->SetAllGreyScale(colour, saturation);
        if (m_pPostProcessing) {
            m_pPostProcessing->SetGreyScaleColor(colour);
            m_pPostProcessing->SetGreyScaleSaturation(saturation);
        }
    }

    // 4: the first film type, daylight, and the stored film-type order.
    if (m_pFilmTypComboBox) {
        {
            // The inner braces release the box before the handler is called. Blocking makes the
            // handler run once whatever row was current: a change would otherwise have triggered
            // it as well, and with row 0 already current there would be no signal at all.
            const QSignalBlocker blocker(m_pFilmTypComboBox);
            m_pFilmTypComboBox->setCurrentIndex(0);
        }
        // The handler also returns the intensity to full strength, which the
        // load leaves as it was.
        const float intensity = GetFilmIntensityValue();
        handleFilmTypIndexChanged();
        if (m_pFilmTypIntensitySlider)
            m_pFilmTypIntensitySlider->SetValueF(intensity);
    }
    // The mode is set before setTonemappingMultipleButtonStateByMode, which brings the buttons in
    // line with it. The edge slider is centred first and its position then given to the engine, so
    // that both hold the same strength.
    MP_UI_SetTonemappingMultipleMode(0);
    if (m_pTonemappingEdgeProtectSlider)
        m_pTonemappingEdgeProtectSlider->SetToCenterValue();
    setTonemappingMultipleButtonStateByMode();
    if (m_pTonemappingEdgeProtectSlider)
        MP_UI_SetTMEdgeProtectExponentBySliderValue(m_pTonemappingEdgeProtectSlider->GetValueF());
    // A missing key gives 1, after the filters. A stored 0 gives 0, and so does unreadable text,
    // because ReadInt turns it into 0; a stored 7 gives 1.
    const QString orderKey = Key("FilmTypPrePost");
    // Any mode but 0 puts the film type after the filters.
    MP_UI_SetFilmTypeAfterPPMode(project.Contains(orderKey) && ReadInt(project, orderKey) == 0 ? 0 : 1);
    if (m_pFilmTypPreButton && m_pFilmTypPostButton) {
        const QSignalBlocker preBlocker(m_pFilmTypPreButton);
        const QSignalBlocker postBlocker(m_pFilmTypPostButton);
        // Read back from the engine, so the two buttons show the order it holds. Their signals are
        // blocked because the mode is already set and the click or toggle handlers have nothing to
        // add.
        const bool before = MP_UI_GetFilmTypeAfterPPMode() == 0;
        m_pFilmTypPreButton->setChecked(before);
        m_pFilmTypPostButton->setChecked(!before);
    }

    // 5: the structure assistant from scratch.
    setStructureType(0);
    setStructureSliderValues(0.25f, 1.0f, 1.0f, 1.0f, 1.0f);

    // 6: the point of interest.
    if (m_pPOIButton) {
        // The whole step hangs on this button: without it the position, the size and the saving
        // option are not read either.
        ReadCheckedIfPresent(project, Key("POIActive"), m_pPOIButton);
        if (m_pPOIPositionPicker) {
            const QString xKey = Key("POIPositionX");
            const QString yKey = Key("POIPositionY");
            // Each coordinate falls back to the middle on its own, unlike the grey pair. A stored
            // x of 1.4 without a y gives the point 1.0, 0.5.
            const float x = project.Contains(xKey) ? ReadFraction(project, xKey) : 0.5f;
            const float y = project.Contains(yKey) ? ReadFraction(project, yKey) : 0.5f;
            m_pPOIPositionPicker->SetPos(x, y, 0);
            m_pPOIPositionPicker->UpdateDisplay();
        }
        ReadFractionIfPresent(project, Key("POISize"), m_pPOISizeSlider);
        ReadCheckedIfPresent(project, Key("POIOnSaveActive"), m_pPOIOnSaveButton);
        // Comes last, when the button, the position and the size are all in place.
        UpdatePOIArea();
    }

    // 7: the editing mode, which only projects switch to the expert's.
    ReadCheckedIfPresent(project, Key("SplittedModeExpertChecked"), m_pExpertModeButton);
    ReadCheckedIfPresent(project, Key("SplittedModeFinishChecked"), m_pFinishModeButton);
    // Runs even if the project has neither key, so the dock is laid out for whichever mode the
    // buttons then show.
    SetupDockWidgetByMode();

    // 8: the stencils, never more than the painter has slots for however
    // many the file claims.
    ClearProjectStencils();
    // The old stencils are gone by now, so a project without this key opens with none instead of
    // keeping those of the project before.
    const QString amountKey = Key("StencilAmount");
    if (project.Contains(amountKey)) {
        // A negative amount, text, or a number too large for an int all end as 0, the last because
        // ReadInt fails on it. A number that fits but lies above the maximum is cut to the
        // maximum.
        const int amount = std::clamp(ReadInt(project, amountKey), 0, int(SStencilData::kMaxStencils));
        if (!m_StencilStore.set)
            m_ProjectStencils.reserve(amount);
        for (int i = 0; i < amount; ++i) {
            // set takes the index while append relies on the loop's order, so stencil i ends at
            // place i either way. A missing group still yields a default record and leaves no gap.
            if (m_StencilStore.set)
                m_StencilStore.set(i, ReadStencil(project, i));
            else
                m_ProjectStencils.append(ReadStencil(project, i));
        }
    }
    ReadCheckedIfPresent(project, Key("StencilActive"), m_pStencilActiveButton);
    // Called whether or not the key was there, since the mode has to match the button as it now
    // stands.
    SetStencilActiveModefromButton();

    // 9: local adjustments.
    ReadCheckedIfPresent(project, Key("SelectivePainterActive"), m_pSelectivePainterActiveButton);
    ReadCheckedIfPresent(project, Key("SelectivePainterOptimize"), m_pSelectivePainterOptimizerButton);
    // As with the stencils, the calculation mode is taken from the buttons once both have been
    // read.
    SetSelectiveCalcModefromButton();

    // 10: the sharpening panel; the preset list follows the category first.
    for (const SButtonKey &entry : kSharpenPresetCategoryKeys)
        ReadCheckedIfPresent(project, Key(entry.key), this->*entry.button);
    SetSharpenPresetComboBoxByCategory();
    // The stored index counts rows in the list of the saved category. That list has just been set
    // up by the call above; read earlier, the index would pick a row from another category's
    // presets.
    const QString comboKey = Key("m_pSharpenPresetComboBox");
    if (m_pSharpenPresetComboBox && project.Contains(comboKey)) {
        // An index outside the list leaves the box without a current row.
        const QSignalBlocker blocker(m_pSharpenPresetComboBox);
        // The signals are blocked so that choosing the row does not set off its listeners; the
        // panel's values come from their own keys below.
        m_pSharpenPresetComboBox->setCurrentIndex(ReadInt(project, comboKey));
    }
    for (const SSliderKey &entry : kSharpenGeneralSliderKeys)
        ReadFractionIfPresent(project, Key(entry.key), this->*entry.slider);
    for (const SButtonKey &entry : kSharpenButtonKeys)
        ReadCheckedIfPresent(project, Key(entry.key), this->*entry.button);
    for (const SSliderKey &entry : kSharpenMethodSliderKeys)
        ReadFractionIfPresent(project, Key(entry.key), this->*entry.slider);

    // 11: the restore records; a missing key leaves its entry.
    for (int c = 0; c < kSharpenCategories; ++c) {
        // The records come after all the controls. Handlers that ran while those were being set
        // may have written into them, and the stored values then replace what they left.
        for (const SRestoreKey &entry : kRestoreKeys) {
            const QString key = Key(entry.key, c);
            if (entry.flags)
                ReadIfPresent(project, key, (this->*entry.flags)[c]);
            else if (entry.indexes)
                ReadIfPresent(project, key, (this->*entry.indexes)[c]);
            else
                ReadIfPresent(project, key, (this->*entry.fractions)[c]);
        }
    }

    // 12: the sharpening panel follows its values.
    SharpenResetGeneralButtonEnable();
    // These calls derive the state of the panel from the values, so they stand after the controls
    // and the records, and they run even when the project has no sharpening keys at all.
    SharpenResetCat1ButtonEnable();
    SharpenResetCat2ButtonEnable();
    SharpenResetCat3ButtonEnable();
    SharpenCat1SliderEnabled();
    SharpenCat2SliderEnabled();
    SharpenCat3SliderEnabled();
    SharpenSetVisibleCategoryElements();
    // The colour choice is taken from the buttons read in step 10, so this cannot move ahead of
    // them.
    SetSharpenRGBByButtonState();
}

int OrvPostProcessingDockWidget::StencilCount() const
{
    // The functions of m_StencilStore take precedence over the dock's own list. Each is tested by
    // itself, so they have to be set or left out together; with only some of them, the count and
    // the records would come from different places.
    return m_StencilStore.count ? m_StencilStore.count() : int(m_ProjectStencils.size());
}

SStencilData OrvPostProcessingDockWidget::StencilAt(int index) const
{
    // value() returns a default record for an index outside the list, so the fallback accepts any
    // index. With a store, the index goes to it as it is.
    return m_StencilStore.get ? m_StencilStore.get(index) : m_ProjectStencils.value(index);
}

void OrvPostProcessingDockWidget::ClearProjectStencils()
{
    // The dock's own list is emptied even when a store is set, so stencils of an earlier project
    // cannot turn up again if the dock falls back to it.
    m_ProjectStencils.clear();
    if (m_StencilStore.clear)
        m_StencilStore.clear();
}
