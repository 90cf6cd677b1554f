#pragma once
// A post-processing preset and the run that applies it to a picture.
//
// A preset (CPostProcessing) is an ordered list of engine operators, each
// with its parameter groups, plus the preset's names, category and the INI
// file it lives in. The record and its file are read and written in
// postprocessing.cpp and postprocessing_file.cpp; the run (the two shared
// working buffers, the operator chain, the sharpening and tone pass, the
// film-type and selective-painting stages) lives in the postprocessing_run*
// sources.
//
// The model has no windows. What the run and the reader need of the
// post-processing dock and the main window goes through the narrow
// interfaces at the end of this header; the GUI registers its
// implementations at start, tests register recording fakes. An interface
// that is not registered (null) is absent: the reader then accepts every
// kernel, the run reads neutral panel values and calls no host hook.

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVector>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <array>
#include <cstdint>
#include <vector>

class CExposureSeries;
struct MP_Params;

// Group types of an operator's parameter groups. The numbers are stored in
// preset files.
enum EParameterType : uint32_t
{
    eSLIDER = 0, // [0] slider position as a fraction of its range
    ePOS = 1,    // [0], [1] one point
    eSPLINE = 2, // six curve points (x, y)
    eCOLOR = 3,  // [0], [1] point in the colour field, [2..4] red, green, blue
    eLINE = 4,   // x1, y1, x2, y2
    eCOMBO = 5,  // [0] blend-mode number 0..42, [1] opacity in percent
    eGEO = 6,    // 32 region shapes of 8 values
};

// One parameter group of an operator. Group g becomes row g of the engine's
// parameter record when the operator runs.
struct SParameter
{
    static constexpr int kValueCount = 256;

    uint32_t eType = eSLIDER;
    float pfValues[kValueCount] = {};
};

// One operator of a preset.
struct SOperator
{
    // Rows of the engine's parameter record: groups beyond this never reach
    // a run.
    static constexpr int kMaxRecordGroups = 11;
    // Groups a file may name (Parameter_0 .. Parameter_f) plus the geometry
    // group the reader may add.
    static constexpr int kMaxFileGroups = 17;

    QString strKernel;         // "Kernel": the engine kernel name
    uint32_t uiID = 0;         // qHash of the kernel name (seed 0), 32 bits; not stored
    QString strDisplayName;    // name in the chosen-operator list; not stored
    uint32_t eType = 0;        // the operator's type number from its definition
    bool bActive = false;      // runs only when set
    int32_t iprecalcSmooth = 0;// > 0: a local-contrast smoothing pass runs first
    bool bReadBWPoint = false; // measure the luminance range before the kernel
    bool bCalcBW = false;      // set black and white points after the kernel
    bool bCalcGradation = false;
    bool bPanorama = false;    // from the definition; not stored, unused in presets
    // The parameter groups in order. Kept on the heap so that copying an
    // operator costs only what it holds (a group is about 1 KB).
    std::vector<SParameter> Parameters;

    int ParameterCount() const { return static_cast<int>(Parameters.size()); }
};

// An operator of a preset file whose kernel the program does not know (a
// missing add-on, a file from a newer version): it stays out of the stack,
// but its record is kept as read and written back with the preset at its
// place, so that saving the preset never drops it.
struct SKeptOperator
{
    int position = 0;  // among all operators of the preset, in file order
    QString strKernel;
    // Every key of its group, relative to the group ("Kernel",
    // "Parameter_0/eType", ...), with its text, in the order of the file.
    QList<std::pair<QString, QString>> Keys;
};

// The operator id of a kernel name: qHash with seed 0, truncated to 32 bits.
uint32_t PostProcessingOperatorId(const QString &kernel);

namespace PostProcessingFile
{
// A value as the writer stores it: thousandths, truncated toward zero;
// negative and NaN give 0, values beyond the format's range its largest.
uint32_t ToFileValue(float value);
} // namespace PostProcessingFile

class CPostProcessing
{
public:
    CPostProcessing();
    virtual ~CPostProcessing();

    CPostProcessing(const CPostProcessing &) = default;
    CPostProcessing &operator=(const CPostProcessing &) = default;

    // ---- the record ----------------------------------------------------
    QVector<SOperator> m_Operators;  // in run order
    QVector<SKeptOperator> m_KeptOperators; // unknown kernels, by position
    QString m_strDisplayName;        // "DisplayName"; German source text for installed presets
    QString m_strCategory;           // "Category": "user", "natural", "portrait", ...
    QString m_strSettingsPath;       // the preset's INI file
    bool m_bAppend;                  // set only while FromSettings(path) runs
    bool m_bForceRecalculation;      // set and cleared by the main window around a forced refresh
    bool m_bParametersChanged;       // a control changed the preset; cleared after every full run
    bool m_bNoPresetChange;          // a change that is not an edit of the preset
    QString m_strFailedOperator;     // see FailedOperator()
    bool m_bTookKeptResult = false;  // see TookKeptResult()
    int32_t m_iTimeStamp;            // "TimeStamp": seconds since 1970 (UTC)
    float m_fGreyScaleColor;
    float m_fGreyScaleSaturation;
    int32_t m_iStructureType;
    float m_fStructureValues[5];
    int32_t m_iStructureColors[4];   // red * 65536 + green * 256 + blue
    bool m_bStructureSwitch;
    int32_t m_iFilmTyp;              // film-type row; below 1: none
    float m_fFilmIntensity;
    float m_fFilmGraining;
    CExposureSeries *m_pAccordingExposureSeries; // not owned
    QString m_strSearchTagTranslated;
    QString m_strSearchTag;          // "SearchTag"

    // ---- record operations (postprocessing.cpp) --------------------------
    void SetSettingsPath(const QString &path);
    void SetCategory(const QString &category);
    void SetDisplayName(const QString &name);
    void SetGreyScaleColor(float value);
    float GetGreyScaleColor() const;
    void SetGreyScaleSaturation(float value);
    float GetGreyScaleSaturation() const;
    void SetFilmTyp(int filmType);
    void SetStructureData(int type, float v1, float v2, float v3, float v4, float v5, bool on, int colour1,
                          int colour2, int colour3, int colour4);
    void SetAccordingExposureSeries(CExposureSeries *series);

    // ---- the preset file (postprocessing_file.cpp) -----------------------
    // Writes the preset to its settings path through a temporary file that
    // replaces the old one only when complete. exportAsUser turns a preset of
    // the installation or an add-on into the user's own (category "user",
    // current time) in the file only. Returns whether the file was written;
    // on failure the old file stays as it was.
    bool ToSettings(bool exportAsUser);
    // The same to another path; the preset keeps its own settings path.
    bool ToSettings(const QString &path, bool exportAsUser);
    // Reads the preset from its settings path, replacing the operators and
    // the header. Returns false when the file is missing, unreadable or
    // damaged (the preset then stays as it was) and when an operator was
    // dropped because the kernel catalogue does not know its kernel.
    bool FromSettings();
    // FromSettings(), telling a damaged file (the preset stays as it was)
    // from one read with operators of unknown kernels kept aside.
    enum class EFileRead
    {
        Read,
        UnknownKernelsKept,
        Unreadable,
    };
    EFileRead ReadSettings();
    // Appends the operators of another preset file; header and existing
    // operators stay. Returns false as FromSettings() does.
    bool FromSettings(const QString &path);
    // The kernels of the operators kept without being known, in file order.
    QStringList UnknownKernels() const;

    QString GetDisplayName() const;
    QString GetDisplayNameWithCategory() const;
    // "Parameter_0" .. "Parameter_9", "Parameter_a" .. "Parameter_f"; "" otherwise.
    static QString GetGroupNameByIndex(int index);
    // 4: no layer group; else 1 when the last layer group's blend mode is
    // not 0, 0 when it is.
    int GetLayerIconIndex(int row) const;

    // Limits of the reader.
    static constexpr int kMaxOperatorsPerFile = 256;
    static constexpr int kMaxGroupsPerOperator = 256;

    // ---- the run (postprocessing_run*.cpp) --------------------------------
    // Shared working buffers: interleaved 16-bit RGB, 6 bytes a pixel.
    static unsigned short *_s_pusBuffer;
    static unsigned short *_s_pusPreviewBuffer;
    static QSize _s_Size;        // (-1, -1) until the first full-size InitBuffer
    static QSize _s_PreviewSize; // (-1, -1) until the first preview InitBuffer

    static void InitBuffer(unsigned short *source, const QSize &sourceSize, const QSize &targetSize, bool preview);
    static QPixmap CreatePixmap(bool borderColorFromImage, bool preview);
    static QPixmap CreateHistogram(int maxWidth, int maxHeight, bool b1, bool b2, bool b3, bool b4, bool b5);
    static unsigned short *GetBuffer();
    static QSize GetBufferSize();
    static void DeleteBuffer();

    void Process(unsigned int fullWidth, unsigned int fullHeight, bool preview);
    // The display name of the first operator whose kernel failed in the last
    // Process (a texture operator without its textures, a kernel the engine
    // refused); empty when every one ran. Its picture is then not the
    // preset's result.
    const QString &FailedOperator() const { return m_strFailedOperator; }
    // Whether the last Process took the kept full-size result (see
    // CKeptResultScope) instead of running.
    bool TookKeptResult() const { return m_bTookKeptResult; }
    void SetProcessData();

    // The operator chain.
    bool IsMainKernelNeeded(const SOperator &op) const;
    bool IsNextKernelCPU(unsigned int i) const;
    bool IsLastKernelCPU(unsigned int i) const;
    // Runs the active operators on buffer in place. beforeChain is the copy
    // of the buffer made before the chain for original-blend kernels (null
    // when none was made).
    void ProcessOperatorChain(unsigned int fullWidth, unsigned int fullHeight, bool preview, unsigned short *buffer,
                              const QSize &size, const unsigned short *beforeChain);
    // The post-processing dock's fixed sharpening and tone pass.
    void ProcessSharpenPass(unsigned int fullWidth, unsigned int fullHeight, bool preview, unsigned short *buffer,
                            const QSize &size);
    // Film type and selective painting.
    void ProcessFilmType(unsigned int fullWidth, unsigned int fullHeight, bool preview, unsigned short *buffer,
                         QSize size);
    void ProcessSelectivePainter(unsigned short *buffer, QSize size);

    // @@pprun
    // Ends the program when a working buffer cannot be had, after the host's
    // recovery save. The default handler writes the message to standard error
    // and exits with -1; the GUI installs one that shows the message box
    // first, tests one that records. Null restores the default; returns the
    // handler installed before. When a handler returns, InitBuffer leaves the
    // buffer absent.
    using FatalHandler = void (*)(const QString &title, const QString &text);
    static FatalHandler SetFatalHandler(FatalHandler handler);

    // Whether the engine has the operator of a kernel name built (by default
    // the dispatcher's MP_IsKernelAvailable). A run step whose operator is
    // not built is logged by name and not called. Null restores the default;
    // returns the query installed before.
    using KernelAvailability = bool (*)(const char *kernel);
    static KernelAvailability SetKernelAvailability(KernelAvailability query);
    static bool IsKernelBuilt(const char *kernel);

    // The engine functions of local editing, registered by it. Selective
    // painting applies every active mask of the painter's data block to the
    // whole picture (brush position (-1, -1)) in place; unprocessed is the
    // merged picture of the same size or null. Stencil repair applies every
    // stencil of the painter's data to the picture. Null removes a function;
    // each setter returns the one installed before.
    using SelectivePaintingFunction = void (*)(const void *painterData, const unsigned short *unprocessed,
                                               unsigned short *picture, const QSize &size);
    using StencilCopyFunction = void (*)(const void *stencilData, const QSize &size, const unsigned short *source,
                                         unsigned short *destination);
    static SelectivePaintingFunction SetSelectivePaintingFunction(SelectivePaintingFunction function);
    static StencilCopyFunction SetStencilCopyFunction(StencilCopyFunction function);

    // The pictures of CreatePixmap and CreateHistogram as images (pixmaps
    // need the GUI application; images do not). Null before InitBuffer.
    static QImage CreatePicture(bool borderColorFromImage, bool preview);
    static QImage CreateHistogramPicture(int maxWidth, int maxHeight, bool luminance, bool red, bool green, bool blue,
                                         bool cumulative);

    // ---- the kept full-size result (postprocessing_kept.cpp) ---------------
    // The selective painter opens on the full-size result without masks and
    // stencils. Opening it again on an unchanged photo takes the result kept
    // from the run before instead of computing it again. While a scope lives,
    // a full-size run with masks and stencils off compares its stamp (the
    // picture it was given, the preset, the dock's values and the engine
    // settings the run reads) with the kept result's: when they are equal the
    // kept pixels become the result and no operator runs; otherwise it runs
    // and its result replaces the kept one. One result at most, 6 bytes a
    // pixel (144 MB at 24 MP); it is freed with the document's series, by
    // DeleteBuffer and by ReleaseKeptResult.
    class CKeptResultScope
    {
    public:
        CKeptResultScope();
        ~CKeptResultScope();
        CKeptResultScope(const CKeptResultScope &) = delete;
        CKeptResultScope &operator=(const CKeptResultScope &) = delete;

    private:
        bool m_bBefore;
    };
    static void ReleaseKeptResult();
    static bool HasKeptResult();
    // @@end pprun
};

// ---------------------------------------------------------------------------
// Seams: what the pipeline needs of the windows around it.

// One film-type record of the dock's film-type table, 25 values in the
// dock's order.
struct SFilmTypeRecord
{
    enum EField
    {
        eGradation = 0, eBrightness, eContrast, eDenoiseSharp, eSaturation, eTemperature, eGrainStrength,
        eGrainSize, ePalRed, ePalOrange, ePalYellow, ePalGreen, ePalCyan, ePalBlue, ePalPurple, ePalMagenta,
        eInfrared, eColorizeI, eColorizeR, eColorizeG, eColorizeB, eAura, eVignette, eBlackPoint, eWhitePoint,
        eFieldCount
    };
    std::array<float, eFieldCount> values{};
};

// The attribute of each record field in the film-type file, and the field's
// neutral value: the value at which it leaves the picture alone; for the
// grain the graining slider's start and a fine grain, for the colourize
// colour white.
struct SFilmTypeField
{
    const char *attribute;
    float neutral;
};

inline constexpr SFilmTypeField kFilmTypeFields[SFilmTypeRecord::eFieldCount] = {
    {"gradation", 0.0f},  {"brightness", 0.5f},   {"contrast", 0.5f},      {"denoisesharp", 0.0f},
    {"saturation", 0.5f}, {"temperature", 0.36f}, {"grainstrength", 0.2f}, {"grainsize", 0.1f},
    {"pal_red", 0.5f},    {"pal_ora", 0.5f},      {"pal_yel", 0.5f},       {"pal_grn", 0.5f},
    {"pal_cya", 0.5f},    {"pal_blu", 0.5f},      {"pal_pur", 0.5f},       {"pal_mag", 0.5f},
    {"infrared", 0.0f},   {"colorize_i", 0.0f},   {"colorize_r", 1.0f},    {"colorize_g", 1.0f},
    {"colorize_b", 1.0f}, {"aura", 0.0f},         {"vignette", 0.0f},      {"blackpoint", 0.0f},
    {"whitepoint", 1.0f},
};

// Field `field` of a record from its attribute's text: the number with a "."
// decimal point whatever the user's locale; a missing (empty) or unreadable
// text gives the field's neutral value, never 0 (a white point of 0 would
// blacken the picture).
inline float FilmTypeFieldValue(int field, QStringView text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok ? value : kFilmTypeFields[field].neutral;
}

// The post-processing dock's values as the run reads them: one snapshot per
// run, taken on the GUI thread. Slider values are fractions 0..1. The
// defaults are a neutral panel.
struct SPostProcessingPanelValues
{
    // Film type (item data of the combo box's current entry) and its sliders.
    int filmType = 0;
    float filmIntensity = 1.0f;
    float filmGraining = 0.2f;
    // Sharpening area.
    float brilliance = 0.0f;
    float fog = 0.0f;
    float brightness = 0.5f;
    float color = 0.5f;
    float detail = 0.0f;
    int sharpenCategory = 0; // 0 general, 1 deblur, 2 portrait
    float cat1Intensity = 0.0f;
    float cat1Quality = 0.0f;
    float cat1DeNoise = 0.0f;
    int cat1Typ = 0;         // 0 luminance, 1 RGB
    float cat2Intensity = 0.0f;
    float cat2Radius = 0.0f;
    float cat2Quality = 0.0f;
    float cat2Feinheit = 0.0f;
    float cat2DeNoise = 0.0f;
    float cat3Intensity = 0.0f;
    float cat3Feinheit = 0.0f;
    float cat3DeNoise = 0.0f;
    // The automatic colour-basis button ("DeNoiseRGB_Auto") is checked.
    bool autoColorBasis = false;
    // The selective-painting optimizer switch is checked.
    bool selectivePainterOptimize = false;
    // The dock's point-of-interest picker exists.
    bool hasPositionPicker = false;
};

// The post-processing dock as the pipeline sees it.
class IPostProcessingPanel
{
public:
    virtual ~IPostProcessingPanel() = default;
    virtual SPostProcessingPanelValues PanelValues() const = 0;
    // The film-type table (row 0 is "none"); at most 512 rows.
    virtual QVector<SFilmTypeRecord> FilmTypes() const = 0;
    // Measures and pictures of the sharpening pass, back to the dock.
    virtual void SetImageSharpness(float value) = 0;
    virtual void SetResultSharpness(float value) = 0;
    virtual void SetPercentiles(float p05, float p50, float p95) = 0;
    virtual void SetPSFSourcePicture(const QImage &picture) = 0;
    virtual void SetPSFResultPicture(const QImage &picture) = 0;
    // Lets the point-of-interest picker redraw.
    virtual void UpdatePositionPicker() = 0;
};

// The main window's hooks that a full-size run calls.
class IPostProcessingHost
{
public:
    virtual ~IPostProcessingHost() = default;
    virtual void FitToScreenOnFirstCalculation() = 0;
    // Enables "Projekt speichern", counts the run (past the second the undo
    // timeline is unselected) and updates the window title.
    virtual void RunStarted() = 0;
    virtual void UpdateWindowTitle() = 0;
    // A value for the usage statistics ("m_iHighestPPCalcTime").
    virtual void HandleStatistic(const QString &key, double value) = 0;
    // Sets the engine's luminance weights from the options window's sliders.
    virtual void SetLuminanceRGBBySliderValues() = 0;
    // The unprocessed merged picture and its size (null when none).
    virtual const unsigned short *GetActualHDRBuffer(QSize &size) const = 0;
    // The stencil painter's raw data; null while there is no painter.
    virtual const void *GetStencilRawData() const = 0;
    // The selective painter's data block; null while there is no painter.
    virtual void *GetSelectivePainterData() const = 0;
    // Saves a recovery project before a fatal end.
    virtual void RecoverySave() = 0;
};

// Which kernels the post-processing dock knows (its kernel list).
class IKernelCatalogue
{
public:
    virtual ~IKernelCatalogue() = default;
    virtual bool IsKernelInWidgetList(const QString &kernel) const = 0;
};

// Runs one engine kernel; the default calls OpenCLManager::executeKernel of
// the manager's instance. Tests register a recording executor.
class IKernelExecutor
{
public:
    virtual ~IKernelExecutor() = default;
    virtual int executeKernel(const char *name, unsigned width, unsigned height, const uint16_t *src,
                              uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p,
                              int category, float progressStart, float progressDelta, bool upload,
                              bool readBack) = 0;
};

namespace PostProcessingSeams
{
// Each Register* installs an implementation (null removes it) and returns
// the one installed before. The pointers are not owned.
IPostProcessingPanel *RegisterPanel(IPostProcessingPanel *panel);
IPostProcessingPanel *Panel();
IPostProcessingHost *RegisterHost(IPostProcessingHost *host);
IPostProcessingHost *Host();
IKernelCatalogue *RegisterKernelCatalogue(IKernelCatalogue *catalogue);
IKernelCatalogue *KernelCatalogue();
// Null restores the default executor; Executor() never returns null.
IKernelExecutor *RegisterExecutor(IKernelExecutor *executor);
IKernelExecutor *Executor();
// The executor that calls OpenCLManager::executeKernel.
IKernelExecutor *DefaultExecutor();
} // namespace PostProcessingSeams

// @@ppdefs
// @@end ppdefs
