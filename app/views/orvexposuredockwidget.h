#pragma once
// The exposure dock: the open document's exposure series as one exposure
// group box that shows the series' first exposure, and the HDR weight
// presets, a combo box that sets the global weights of every exposure at
// once. The box holding the combo stays hidden, so the preset is chosen by
// the program only (a new document, a project, a manual weight change) and
// kept in the project file under "ExposureDock/Preset".
//
// The dock changes no document: the group box's signals go to the main
// window. What the dock needs of the window comes through hooks the window
// sets: the open series, clearing the dock's selection marks, and a forced
// fusion after two exposures were exchanged.

#include "app/frame/orvdockwidget.h"
#include "model/project/project.h"

#include <functional>

class CExposure;
class CExposureSeries;
class OrvExposureGroupBox;
class QGroupBox;

namespace GUI {
class CComboBox;
}

class OrvExposureDockWidget : public OrvDockWidget, public IProject
{
    Q_OBJECT

public:
    // The weight presets, by combo index; index k asks the series for its
    // weight mode k.
    enum EWeightPreset
    {
        eWP_CUSTOM = 0,
        eWP_EQUAL = 1,
        eWP_LUMINANCE = 2,
        eWP_CONGRUENCE = 3,
        eWP_LUMINANCE_CONGRUENCE = 4,
        eWP_COUNT = 5
    };

    static constexpr int kPresetBoxHeight = 60;
    static constexpr int kComboMaximumWidth = 270;
    static constexpr int kComboVisibleItems = 10;
    static constexpr int kBottomSpaceHeight = 200;
    // Room beside the boxes: they are this much narrower than the contents.
    static constexpr int kBoxMargin = 20;

    static const QString kPresetKey;

    OrvExposureDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags = {});
    ~OrvExposureDockWidget() override = default;

    // Shows the series' first exposure (null or empty: none); with
    // picturesOnly only its thumbnails are drawn again.
    void UpdateDisplay(CExposureSeries *series, bool picturesOnly);
    void ClearAllSelectedStates(CExposureSeries *series);
    void ScrollToCenter();
    int GetGroupboxIndexByPointer(const OrvExposureGroupBox *box) const;
    void GetInfoText(QString &text) override;

    // The preset index as an int under "ExposureDock/Preset". Loading takes
    // a missing key as 0 and leaves the weights as the project stored them.
    bool SaveProject(CIniFile &project, const QString &folder) const override;
    void LoadProject(const CIniFile &project, const QString &folder) override;

    // The preset index a project value stands for: 0 when the key is
    // missing or its value is no whole number of the preset range.
    static int PresetIndexFromProject(const CIniFile &project);

    OrvExposureGroupBox *GroupBox() const { return m_pGroupBox; }
    GUI::CComboBox *PresetComboBox() const { return m_pPresetComboBox; }
    int ShownExposures() const { return m_iShown; }

    // Set by the main window.
    // The open series; unset or null: none.
    std::function<CExposureSeries *()> m_fnSeries;
    // Clears the dock's selection marks for the open series.
    std::function<void()> m_fnClearSelectedStates;
    // Fuses the series again with force, then redraws when asked.
    std::function<void(bool bRedraw)> m_fnUpdateHDRForced;

public slots:
    void resetLabelHighlights();
    void comboBoxIndexChanged(int index);
    void ResetPresetToIndex(int idx);

private:
    QGroupBox *m_pPresetGroupBox = nullptr;
    GUI::CComboBox *m_pPresetComboBox = nullptr;
    OrvExposureGroupBox *m_pGroupBox = nullptr;
    int m_iShown = 0;
};
