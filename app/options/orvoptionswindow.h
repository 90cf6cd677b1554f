#pragma once
// The options dialog and, for its whole lifetime, the holder of the option
// values: the state of a check box, the index of a combo box, the text of a
// line edit or the position of a slider is the option's value, and the rest
// of the program reads it there through g_pOptionsWindow (the accessors at
// the end). The values persist in "options.ini" in the per-user folder.
//
// The pages are built by separate sources: orvoptionswindow.cpp (frame,
// construction order, "Programm"), orvoptionswindow_export.cpp ("Export"),
// orvoptionswindow_formats.cpp ("Speicherformate", "Automatiken"),
// orvoptionswindow_calc.cpp (the calculation page and its slots),
// orvoptionswindow_values.cpp (options file, defaults, applying, accessors),
// orvoptionswindow_behaviour.cpp (the reactions to edits).
//
// Values that the image model reads on worker threads are published as a
// snapshot (SSeriesSettings, model/serieshost.h) whenever they are applied.

#include "app/frame/orvdialogs.h"

#include <QtCore/QString>

#include <cstdint>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QShowEvent;
class QTabWidget;
class QWidget;
class OrvSlider;
namespace GUI {
class CComboBox;
class QLineEditExt;
} // namespace GUI

class OrvOptionsWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    enum EPaths
    {
        PATH_PROJECTS = 0,
        PATH_SERIES = 1,
        PATH_SINGLE = 2,
        PATH_RESULTS = 3,
        PATH_PRESETS = 4,
        PATH_COUNT = 5,
    };
    enum EExternals
    {
        EXTERNAL_EDITOR = 0,
        EXTERNAL_EDITOR_CS6 = 1,
        EXTERNAL_EDITOR_LR4 = 2,
        EXTERNAL_EDITOR_ELE11 = 3,
        EXTERNAL_COUNT = 4,
    };

    explicit OrvOptionsWindow(QWidget *parent = nullptr);
    ~OrvOptionsWindow() override;

    // --- Options file, defaults, applying (orvoptionswindow_values.cpp) ---
    void FromSettings();
    void defaultClickedSelective(bool program, bool exportSettings, bool calculation, bool fileFormats,
                                 bool automatics);
    void FromLocale();
    // The options file: home folder + "/Acutix Pro/options.ini".
    static QString OptionsFilePath();

    // Every tooltip of the dialog: "<H3><p>" + text + "</p></H3><p></p>".
    static QString OptionsToolTip(const QString &text);

    // --- Accessors (orvoptionswindow_values.cpp) ---
    QString GetPath(EPaths kind) const;
    QString GetExternal(EExternals entry) const;
    void SetExternalCheckboxByIndex(unsigned int entry);
    void SetLuminanceRGBSliderValues(float red, float green, float blue);
    void SetLuminanceRGBBySliderValues();
    void CloseControlled();
    // "Sicherheitsabfragen immer anzeigen": whether deletions and clean-ups
    // ask first. True without an options window, since then nobody has
    // switched the questions off.
    static bool SafetyPromptsWanted();

    bool m_bApplied = false;
    QWidget *m_pProgramWidget = nullptr;
    QWidget *m_pExportWidget = nullptr;
    QWidget *m_pCalcWidget = nullptr;
    QWidget *m_pFileFormatWidget = nullptr;
    QWidget *m_pAutomaticsWidget = nullptr;
    QLabel *m_pPathLabel[PATH_COUNT] = {};
    GUI::QLineEditExt *m_pPathLineEdit[PATH_COUNT] = {};
    QPushButton *m_pPathButton[PATH_COUNT] = {};
    uint32_t m_uiExternalIndex = 0;
    QCheckBox *m_pExportOriginalPathCheckBox = nullptr;
    QLabel *m_pExportFormatLabel = nullptr;
    GUI::CComboBox *m_pExportFormatComboBox = nullptr;
    QString m_strExternalName[EXTERNAL_COUNT];
    QCheckBox *m_pExternalCheckBox[EXTERNAL_COUNT] = {};
    GUI::QLineEditExt *m_pExternalLineEdit[EXTERNAL_COUNT] = {};
    QPushButton *m_pExternalButton[EXTERNAL_COUNT] = {};
    QLabel *m_pExportPrefixLabel = nullptr;
    GUI::QLineEditExt *m_pExportPrefixLineEdit = nullptr;
    QLabel *m_pExportSuffixLabel = nullptr;
    GUI::QLineEditExt *m_pExportSuffixLineEdit = nullptr;
    QLabel *m_pExportExampleLabel = nullptr;
    QDoubleSpinBox *m_pGammaSpinBox = nullptr;
    QCheckBox *m_pGammaViewCheckBox = nullptr;
    QDoubleSpinBox *m_pPreviewSizeSpinBox = nullptr;
    QPushButton *m_pPreviewSize1to1Button = nullptr;
    QPushButton *m_pPreviewSizeFastButton = nullptr;
    QLabel *m_pLanguageLabel = nullptr;
    GUI::CComboBox *m_pLanguageComboBox = nullptr;
    QLabel *m_pRestartLabel = nullptr;
    QCheckBox *m_pOpenCLCheckBox = nullptr;
    OrvSlider *m_pCompressionSlider = nullptr;
    QCheckBox *m_pUndoSaveCheckBox = nullptr;
    GUI::CComboBox *m_pUndoMaxAmount = nullptr;
    QDoubleSpinBox *m_pUndoSafetyMemSpinBox = nullptr;
    QCheckBox *m_pToolTipsCheckBox = nullptr;
    OrvSlider *m_pQualitySlider = nullptr;
    OrvSlider *m_pSuperquadricSlider = nullptr;
    QLabel *m_pQualityLabel = nullptr;
    QPushButton *m_pSampleRateButton[6] = {};
    QLabel *m_pBlurModeLabel = nullptr;
    GUI::CComboBox *m_pBlurModeComboBox = nullptr;
    OrvSlider *m_pOptimizeSlider = nullptr;
    QLabel *m_pOptimizeLabel = nullptr;
    OrvSlider *m_pTM3dRSlider = nullptr;
    QLabel *m_pLuminancePresetsLabel = nullptr;
    GUI::CComboBox *m_pLuminancePresetsComboBox = nullptr;
    OrvSlider *m_pLuminanceRSlider = nullptr;
    OrvSlider *m_pLuminanceGSlider = nullptr;
    OrvSlider *m_pLuminanceBSlider = nullptr;
    QLabel *m_pLuminanceColorLabel = nullptr;
    QLabel *m_pLuminanceArrowLabel = nullptr;
    QLabel *m_pLuminanceGrayLabel = nullptr;
    uint32_t *m_pColorCircleBuffer = nullptr;
    OrvSlider *m_pFFjpgQualitySlider = nullptr;
    QCheckBox *m_pFFjpgProgressiveCheckBox = nullptr;
    QCheckBox *m_pFFjpgOptimizeCheckBox = nullptr;
    QLabel *m_pFFtifCompressionLabel = nullptr;
    GUI::CComboBox *m_pFFtifCompressionComboBox = nullptr;
    QLabel *m_pFFpngCompressionLabel = nullptr;
    GUI::CComboBox *m_pFFpngCompressionComboBox = nullptr;
    QCheckBox *m_pFFpngInterlaceCheckBox = nullptr;
    QLabel *m_pAutoFirstImageLabel = nullptr;
    GUI::CComboBox *m_pAutoFirstImageComboBox = nullptr;
    QCheckBox *m_pAutoSafeBoxCheckBox = nullptr;
    QCheckBox *m_pAutoUndoRAWCheckBox = nullptr;
    QCheckBox *m_pAutoUndoHDRpaintCheckBox = nullptr;
    QCheckBox *m_pAutoUndoStencilCheckBox = nullptr;
    QCheckBox *m_pAutoUndoSelectivePaintCheckBox = nullptr;
    QCheckBox *m_pAutoRawDevOnImportCheckBox = nullptr;
    QCheckBox *m_pAutoPOIFullsizeCheckBox = nullptr;
    QCheckBox *m_pBatchRecsursiveCheckBox = nullptr;
    QCheckBox *m_pBatchAutoLoadCheckBox = nullptr;
    QPushButton *m_pDefaultButton = nullptr;
    QPushButton *m_pConfirmButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    QPushButton *m_pApplyButton = nullptr;
    QTabWidget *m_pTabWidget = nullptr;

public slots:
    // orvoptionswindow_behaviour.cpp
    void selectPathClicked();
    void selectExternalCheckboxClicked();
    void selectExternalClicked();
    // orvoptionswindow_values.cpp
    void defaultClicked();
    void confirmClicked();
    void cancelClicked();
    void applyClicked();
    // orvoptionswindow_behaviour.cpp
    void CompressionLevelChanged();
    void UndoSaveChanged();
    // orvoptionswindow_calc.cpp
    void previewSizeClicked();
    void sampleRateClicked();
    void qualityChanged();
    void optimizeChanged();
    void TM3dChanged();
    void luminancePresetSelected();
    void luminanceSliderUpdated();
    void luminanceUpdated();
    // orvoptionswindow_behaviour.cpp
    void tabChanged(int index);
    void anythingChanged();
    // orvoptionswindow_values.cpp
    void done(int result) override;

protected:
    // orvoptionswindow_values.cpp
    void showEvent(QShowEvent *event) override;

private:
    // Page builders, one per source.
    void BuildProgramPage();     // orvoptionswindow.cpp
    void BuildExportPage();      // orvoptionswindow_export.cpp
    void BuildCalcPage();        // orvoptionswindow_calc.cpp
    void BuildFileFormatPage();  // orvoptionswindow_formats.cpp
    void BuildAutomaticsPage();  // orvoptionswindow_formats.cpp

    // Private helpers of the sources, each in its own block (add yours only
    // inside your block).
    // @@frame helpers
    // Counts the running passes that set values in code (defaults, reading
    // the options file): changes made then are not the user's, and
    // anythingChanged shows none of its messages for them.
    int m_iValuesFromCode = 0;
    class CValuesFromCode
    {
    public:
        explicit CValuesFromCode(OrvOptionsWindow *window) : m_pWindow(window) { ++m_pWindow->m_iValuesFromCode; }
        ~CValuesFromCode() { --m_pWindow->m_iValuesFromCode; }
        CValuesFromCode(const CValuesFromCode &) = delete;
        CValuesFromCode &operator=(const CValuesFromCode &) = delete;

    private:
        OrvOptionsWindow *m_pWindow;
    };
    bool IsUserChange() const { return m_iValuesFromCode == 0; }
    QGroupBox *m_pPathGroupBox = nullptr;
    QGroupBox *m_pLanguageGroupBox = nullptr;
    QGroupBox *m_pOpenCLGroupBox = nullptr;
    void FillLanguageList();
    void SetUndoSafetyMemRange();
    void MatchGroupWidths();
    void CleanExportNamePart(GUI::QLineEditExt *lineEdit);
    QString ExportExampleText() const;
    void RemoveOwnExecutableFromExternals();
    // @@end frame helpers
    // @@pages helpers
    // The rich-text form every tooltip of the dialog takes; the text comes
    // translated.
    // A page: fixed width, a fixed-size vertical layout of the group boxes.
    static QWidget *PagesNewPage(const QString &objectName);
    // A group box of the page's width, appended to the page's layout.
    static QGroupBox *PagesNewGroup(QWidget *page, const QString &title);
    // @@end pages helpers
    // @@calc helpers
    // @@end calc helpers
    // @@values helpers
private:
    // Writes every stored value to the options file in one step; false when
    // the file could not be replaced (the old file then stays as it was).
    bool WriteOptionsFile();
    // Sets the control of one key of the options file to its default.
    void ResetKeyToDefault(const QString &key);
    // Publishes the values worker threads read (the luminance weights of the
    // three sliders, the gamma view) as the series' settings snapshot.
    void PublishSeriesSettings();
    // @@end values helpers
};

// The one options dialog, set by its constructor once every page is built.
extern OrvOptionsWindow *g_pOptionsWindow;
