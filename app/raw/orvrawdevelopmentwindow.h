#pragma once
// The RAW development options dialog ("RAW-Entwicklung acutix"): the options
// with which camera RAW files and series are developed when they are loaded.
//
// The user sees the colour space, the white balance, the default button, the
// switch "Fenster immer anzeigen" and the confirm button; seven more groups
// are built hidden and still hold values that are stored, reset and read.
// The options persist in "rawdev.ini" of the per-user folder, read at the
// end of construction and written every time the dialog ends. One dialog
// lives as long as the main window; g_pRAWDevelopment reaches it.
//
// The loading code runs on worker threads and never reads a control: the
// dialog publishes its options as SRawLoadSettings (model/rawloadsettings.h)
// when it reads the file, on every change, on the defaults and when it ends.

#include "app/frame/orvdialogs.h"
#include "app/raw/orvwhitebalancewidgets.h"
#include "model/rawloadsettings.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

class OrvSlider;
class QBoxLayout;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
namespace GUI {
class CComboBox;
}

// The deghosting controls of the operator dock, which the dialog's own
// mirror: the dock implements this.
class IRawDevelopmentDeGhostPeer
{
public:
    struct SDeGhostValues
    {
        bool group = false;
        bool local = false;
        int method = 2;
        float blend = 0.5f;     // OrvSlider::GetValueF
        float strength = 0.5f;  // OrvSlider::GetValueF
        bool panorama = false;
    };
    virtual SDeGhostValues GetDeGhostValues() const = 0;
    // Takes the dialog's deghosting values (as published) into the dock.
    virtual void SetDeGhostValuesFromRAWDevelopment() = 0;

protected:
    ~IRawDevelopmentDeGhostPeer() = default;
};

class OrvRAWDevelopmentWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    // The file's base name in the per-user folder.
    static constexpr const char *pcSETTINGS_NAME = "rawdev";

    explicit OrvRAWDevelopmentWindow(QWidget *parent = nullptr);
    ~OrvRAWDevelopmentWindow() override;

    // The per-user folder, home folder + "/Acutix Pro/".
    static QString UserFolder();

    void FromSettings(const QString &name);
    // False when the file could not be written; the old file then stays
    // and a message says so.
    bool ToSettings(const QString &name);

    int getImageTypeIndex() const;
    int GetAlignQualityByCheckdState() const;
    int GetDenoiseQualityByCheckdState() const;

    void rememberGroupboxStates();
    void disableAllGroupboxStates();
    void recoverGroupboxStates();

    void SetDeGhostValuesFromHDROperator();
    void updateWhiteBalanceColorLabel(float temperature);
    QListWidgetItem *createListWidgetItem(const QString &text, int value);

    // The options as the loading code reads them, from the controls.
    SRawLoadSettings CurrentLoadSettings() const;

    // What the dialog needs of the main window: its operator dock, the check
    // state of its show-info action and a setter for it. Unset entries: none.
    struct SHost
    {
        IRawDevelopmentDeGhostPeer *deGhostPeer = nullptr;
        std::function<bool()> showInfoChecked;
        std::function<void(bool)> setShowInfoChecked;
    };
    void SetHost(SHost host) { m_Host = std::move(host); }
    const SHost &Host() const { return m_Host; }

    // The controls and the state of the last run.
    QGroupBox *ImageTypeGroupBox() const { return m_pImageTypeGroupBox; }
    QPushButton *Typ2Button() const { return m_pTyp2Button; }
    QPushButton *Typ3Button() const { return m_pTyp3Button; }
    QPushButton *Typ4Button() const { return m_pTyp4Button; }
    QPushButton *Typ7Button() const { return m_pTyp7Button; }
    QGroupBox *ScaleGroupBox() const { return m_pScaleGroupBox; }
    QDoubleSpinBox *ScaleSpinBox() const { return m_pScaleSpinBox; }
    GUI::CComboBox *ScaleComboBox() const { return m_pScaleComboBox; }
    QGroupBox *ColorspaceGroupBox() const { return m_pColorspaceGroupBox; }
    GUI::CComboBox *ColorspaceComboBox() const { return m_pColorspaceComboBox; }
    QGroupBox *RAWOptionsGroupBox() const { return m_pRAWOptionsGroupBox; }
    QCheckBox *RAWOptimizeCheckBox() const { return m_pRAWOptimizeCheckBox; }
    QGroupBox *WhiteBalanceGroupBox() const { return m_pWhiteBalanceGroupBox; }
    QListWidget *WhiteBalanceListWidget() const { return m_pWhiteBalanceListWidget; }
    OrvWhiteBalanceSpinBox *WhiteBalanceSpinBox() const { return m_pWhiteBalanceSpinBox; }
    OrvWhiteBalanceLabel *WhiteBalanceColorLabel() const { return m_pWhiteBalanceColorLabel; }
    // The temperature last painted into the strip, in kelvin; negative for
    // "automatisch".
    float WhiteBalanceTemperature() const { return m_fWhiteBalanceTemperature; }
    QGroupBox *DenoiseGroupBox() const { return m_pDenoiseGroupBox; }
    QPushButton *DenoiseQualityButton1() const { return m_pDenoiseQualityButton1; }
    QPushButton *DenoiseQualityButton2() const { return m_pDenoiseQualityButton2; }
    QPushButton *DenoiseQualityButton3() const { return m_pDenoiseQualityButton3; }
    OrvSlider *DenoiseSlider() const { return m_pDenoiseSlider; }
    QCheckBox *DenoiseDarkCheckBox() const { return m_pDenoiseDarkCheckBox; }
    QGroupBox *OptimizeGroupBox() const { return m_pOptimizeGroupBox; }
    QCheckBox *OptimizeExposureCheckBox() const { return m_pOptimizeExposureCheckBox; }
    QCheckBox *OptimizeUseSensorDataCheckBox() const { return m_pOptimizeUseSensorDataCheckBox; }
    QGroupBox *AlignmentGroupBox() const { return m_pAlignmentGroupBox; }
    QPushButton *AlignmentQualityButton1() const { return m_pAlignmentQualityButton1; }
    QPushButton *AlignmentQualityButton2() const { return m_pAlignmentQualityButton2; }
    QPushButton *AlignmentQualityButton3() const { return m_pAlignmentQualityButton3; }
    QPushButton *AlignmentQualityButton4() const { return m_pAlignmentQualityButton4; }
    QCheckBox *AlignmentRotateCheckBox() const { return m_pAlignmentRotateCheckBox; }
    QCheckBox *AlignmentMicroDetailsCheckBox() const { return m_pAlignmentMicroDetailsCheckBox; }
    OrvSlider *AlignmentSearchRadiusSlider() const { return m_pAlignmentSearchRadiusSlider; }
    OrvSlider *AlignmentAccuracySlider() const { return m_pAlignmentAccuracySlider; }
    QCheckBox *AlignmentAlignGeneticCheckBox() const { return m_pAlignmentAlignGeneticCheckBox; }
    GUI::CComboBox *AlignmentReduceArtifactsComboBox() const { return m_pAlignmentReduceArtifactsComboBox; }
    QGroupBox *DeGhostGroupBox() const { return m_pDeGhostGroupBox; }
    QCheckBox *DeGhostLocalCheckBox() const { return m_pDeGhostLocalCheckBox; }
    GUI::CComboBox *DeGhostLocalComboBox() const { return m_pDeGhostLocalComboBox; }
    OrvSlider *DeGhostBlendSlider() const { return m_pDeGhostBlendSlider; }
    OrvSlider *DeGhostSlider() const { return m_pDeGhostSlider; }
    QCheckBox *DeGhostPanoramaCheckBox() const { return m_pDeGhostPanoramaCheckBox; }
    QPushButton *ConfirmButton() const { return m_pConfirmButton; }
    QPushButton *DefaultButton() const { return m_pDefaultButton; }
    QCheckBox *ShowAgainCheckBox() const { return m_pShowAgainCheckBox; }
    // The confirm button was clicked since the dialog was last shown.
    bool Confirmed() const { return m_bConfirmed; }

signals:
    void closed();

public slots:
    void whiteBalanceSelected(int row);
    void whiteBalanceSelected(f32 fValue);
    void whiteBalanceSpinboxUpdated();
    void whiteBalanceSpinboxChanged();
    void alignmentAlgorithmSelected();
    void confirmClicked();
    void defaultClicked();
    void imageTypeClicked();
    void deGhostLocalClicked();
    void denoiseQualityClicked();
    void alignQualityClicked();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildImageTypeGroup(QBoxLayout *row);
    void BuildScaleGroup(QBoxLayout *column);
    void BuildColourSpaceGroup(QBoxLayout *column);
    void BuildWhiteBalanceGroup(QBoxLayout *column);
    void BuildRawOptionsGroup(QBoxLayout *column);
    void BuildDenoiseGroup(QBoxLayout *column);
    void BuildOptimizeGroup(QBoxLayout *column);
    void BuildAlignmentGroup(QBoxLayout *column);
    void BuildDeGhostGroup(QBoxLayout *column);
    void BuildBottomRow(QBoxLayout *content);
    void Connect();
    void ConnectPublishing();
    void TintLightSources();

    std::array<QPushButton *, 9> ImageTypeButtons() const;
    // The six checkable option groups, colour space to deghosting, and their
    // remembered states.
    std::array<QGroupBox *, 6> OptionGroups() const;
    std::array<bool *, 6> OptionGroupStates();
    // Publishes the options to the loading code.
    void Publish() const;
    // The keys of rawdev.ini with their controls.
    struct SSettingsKey;
    std::vector<SSettingsKey> SettingsKeys() const;

    // Not published while the defaults or the file are being applied.
    bool m_bPublishing = true;

    SHost m_Host;

    QGroupBox *m_pImageTypeGroupBox = nullptr;
    QPushButton *m_pTyp1Button = nullptr;
    QPushButton *m_pTyp2Button = nullptr;
    QPushButton *m_pTyp3Button = nullptr;
    QPushButton *m_pTyp4Button = nullptr;
    QPushButton *m_pTyp5Button = nullptr;
    QPushButton *m_pTyp6Button = nullptr;
    QPushButton *m_pTyp7Button = nullptr;
    QPushButton *m_pTyp8Button = nullptr;
    QPushButton *m_pTyp9Button = nullptr;

    QGroupBox *m_pScaleGroupBox = nullptr;
    QDoubleSpinBox *m_pScaleSpinBox = nullptr;
    GUI::CComboBox *m_pScaleComboBox = nullptr;
    bool m_bColorspaceGroupBoxState = false;
    QGroupBox *m_pColorspaceGroupBox = nullptr;
    GUI::CComboBox *m_pColorspaceComboBox = nullptr;
    QGroupBox *m_pRAWOptionsGroupBox = nullptr;
    QCheckBox *m_pRAWOptimizeCheckBox = nullptr;
    QCheckBox *m_pOrientationCheckBox = nullptr;
    bool m_bWhiteBalanceGroupBoxState = false;
    QGroupBox *m_pWhiteBalanceGroupBox = nullptr;
    QListWidget *m_pWhiteBalanceListWidget = nullptr;
    QLabel *m_pWhiteBalanceMinLabel = nullptr;
    QLabel *m_pWhiteBalanceCaptionLabel = nullptr;
    OrvWhiteBalanceSpinBox *m_pWhiteBalanceSpinBox = nullptr;
    QLabel *m_pWhiteBalanceMaxLabel = nullptr;
    OrvWhiteBalanceLabel *m_pWhiteBalanceColorLabel = nullptr;
    // The temperature last painted into the strip, in kelvin; negative for
    // "automatisch".
    float m_fWhiteBalanceTemperature = -1.0f;
    bool m_bDenoiseGroupBoxState = false;
    QGroupBox *m_pDenoiseGroupBox = nullptr;
    QPushButton *m_pDenoiseQualityButton1 = nullptr;
    QPushButton *m_pDenoiseQualityButton2 = nullptr;
    QPushButton *m_pDenoiseQualityButton3 = nullptr;
    OrvSlider *m_pDenoiseSlider = nullptr;
    QCheckBox *m_pDenoiseDarkCheckBox = nullptr;
    QCheckBox *m_pDenoiseHotPixelCheckBox = nullptr;
    bool m_bOptimizeGroupBoxState = false;
    QGroupBox *m_pOptimizeGroupBox = nullptr;
    QCheckBox *m_pOptimizeExposureCheckBox = nullptr;
    QCheckBox *m_pOptimizeDarkGreyCheckBox = nullptr;
    QCheckBox *m_pOptimizeLightsCheckBox = nullptr;
    QCheckBox *m_pOptimizeUseSensorDataCheckBox = nullptr;
    bool m_bAlignmentGroupBoxState = false;
    QGroupBox *m_pAlignmentGroupBox = nullptr;
    QPushButton *m_pAlignmentQualityButton1 = nullptr;
    QPushButton *m_pAlignmentQualityButton2 = nullptr;
    QPushButton *m_pAlignmentQualityButton3 = nullptr;
    QPushButton *m_pAlignmentQualityButton4 = nullptr;
    QCheckBox *m_pAlignmentDisplacementCheckBox = nullptr;
    QCheckBox *m_pAlignmentRotateCheckBox = nullptr;
    QCheckBox *m_pAlignmentZoomCheckBox = nullptr;
    QCheckBox *m_pAlignmentDetailCheckBox = nullptr;
    QCheckBox *m_pAlignmentMicroDetailsCheckBox = nullptr;
    OrvSlider *m_pAlignmentSearchRadiusSlider = nullptr;
    OrvSlider *m_pAlignmentAccuracySlider = nullptr;
    QCheckBox *m_pAlignmentAlignGeneticCheckBox = nullptr;
    QCheckBox *m_pAlignmentAutoCropCheckBox = nullptr;
    GUI::CComboBox *m_pAlignmentReduceArtifactsComboBox = nullptr;
    bool m_bDeGhostGroupBoxState = false;
    QGroupBox *m_pDeGhostGroupBox = nullptr;
    QCheckBox *m_pDeGhostLocalCheckBox = nullptr;
    GUI::CComboBox *m_pDeGhostLocalComboBox = nullptr;
    OrvSlider *m_pDeGhostBlendSlider = nullptr;
    OrvSlider *m_pDeGhostSlider = nullptr;
    QCheckBox *m_pDeGhostPanoramaCheckBox = nullptr;
    QPushButton *m_pConfirmButton = nullptr;
    QPushButton *m_pDefaultButton = nullptr;
    QCheckBox *m_pShowAgainCheckBox = nullptr;
    // The confirm button was clicked since the dialog was last shown.
    bool m_bConfirmed = false;
};

// The dialog; null until it is constructed.
extern OrvRAWDevelopmentWindow *g_pRAWDevelopment;
