#pragma once
// The open document: the image the user loaded, held as a list of exposures
// (one loaded exposure, which is its master, and synthetic re-exposures of
// it), and the working picture merged from it in the series' own full-size
// and preview buffers, which the post-processing pipeline reads.
//
// The series is used by one thread at a time (the GUI thread for the
// document's series, the batch window's worker for its own). It reads window
// values only from the published snapshots (RawLoadSettings, SeriesSettings)
// and reaches the windows only through ISeriesHost (model/serieshost.h).
//
// The concerns live in separate sources: exposureseries.cpp (list, master,
// snapshot, memory reserve, queries, loading), exposureseries_merge.cpp
// (merge, global and deghost weights, latitude optimisation),
// exposureseries_align.cpp (alignment and congruence),
// exposureseries_project.cpp (project keys and side files),
// exposureseries_transform.cpp (rotate, flip, mirror, crop, result name),
// exposureseries_rescale.cpp (working size of a loaded bitmap),
// exposureseries_profile.cpp (camera profile name),
// exposureseries_rawadjust.cpp (the RAW adjustment chain).

#include "model/exposure.h"
#include "model/project/project.h"
#include "model/rawloadsettings.h"

#include "engine/core/MP_params.h"

#include <QtCore/QString>
#include <QtCore/QVector>

#include <cstdint>

struct FIBITMAP;

// The size a freshly loaded bitmap is brought to before it becomes an
// exposure.
struct SRescaleSize
{
    float width;
    float height;
    int reductionSteps; // how often the 715.827882 MP limit took 0.5 %
};

// One image to load: its path, then (filled by AddSeries) its rescaled bitmap
// and the average luminance of its embedded preview (-1 when none).
struct SExposure
{
    QString m_strPath;
    FIBITMAP *m_pBitmap = nullptr;
    float m_fLuminance = -1.0f;
};

class CExposureSeries : public IExposure, public IProject
{
public:
    static constexpr int kParameterRows = 11;
    static constexpr int kParameterValues = 256;

    // Snapshot of what the last merge used: one entry per exposure of the
    // list (the batch window's grouping list holds up to three), so that a
    // change of any exposure, and of their number, counts as a change.
    struct SState
    {
        SState() { Clear(); }
        void Clear();
        void Remember(CExposureSeries *series);
        // True when the series matches the snapshot.
        bool Compare(CExposureSeries *series);

        QVector<CExposure *> m_pExposure;
        QVector<float> m_fAvgLuminance;
        QVector<float> m_fGlobalWeight;
        QVector<bool> m_bActive;
        QVector<bool> m_bMaster;
        QVector<bool> m_bSynthetic;
        QVector<float> m_fExposureValue;
        QString m_strKernelName;
        float m_fParameters[kParameterRows][kParameterValues];
    };

    // document: the series is the open document, names itself in
    // g_pExposureSeries and takes part in projects. A series another part
    // builds for its own work (the batch window's) passes false and touches
    // neither.
    explicit CExposureSeries(bool document = true);
    ~CExposureSeries() override;

    // --- Loading, adding and removing (exposureseries.cpp) ---
    // Loads the files of the list and merges; an entry that already carries
    // its decoded picture is not read again. Every bitmap, handed in or
    // loaded, is taken over (the entries' bitmaps are null afterwards).
    void AddSeries(QVector<SExposure> &list);
    // Takes the entry's bitmap over: it goes into the new exposure or is
    // unloaded. True when the series is full (holds its one exposure).
    bool Add(const SExposure &entry);
    // Takes the exposure over when the list has room (at most three); a
    // fourth stays with the caller.
    void AddExposure(CExposure *exposure);
    bool AddSynthetic(CExposure *exposure, float ev, bool append, bool merge);
    void UpdateSynthetics();
    void Remove(CExposure *exposure, bool remove, bool allowMaster);
    void Sort();
    void ExchangeExposures(int i, int j);
    void ClearManualWeightmaps();
    void UpdateMaster();
    void SetMaster(CExposure *exposure);
    void RememberState();
    bool HasStateChanged(bool clear);
    bool Exists(CExposure *exposure) const;
    int GetNumActive() const;
    QString GetFileName(int i) const;
    uint16_t *GetExposureBuffer(int i) const;
    uint16_t *GetAWeightBuffer(int i) const;
    int16_t *GetMWeightBuffer(int i) const;
    bool CreateDummyBuffer();
    void ClearDummyBuffer();
    void RemoveFullSizeBuffer();
    void CreateLuminanceRGBFromMaster();

    // --- Merge and weights (exposureseries_merge.cpp) ---
    bool HDR(bool force, bool unused = false);
    void CalcGlobalHDRWeights(int mode);
    void CalcGlobalHDRWeightsEqual();
    void CalcGlobalHDRWeightsLuminance();
    void CalcGlobalHDRWeightsCongruence();
    void CalcGlobalHDRWeightsLuminanceCongruence();
    void CalcDeGhostWeights(float sharpness);
    void OptimizeLatitudeExpose();

    // --- Alignment (exposureseries_align.cpp) ---
    void Align(int firstDetailPass, bool shift, bool rotate, bool zoom, bool detail, bool microDetail, float radius,
               float quality, bool autoCrop, int interpolation, bool multiPass, CExposure *only, bool unused = false);
    void AlignAndOptimizeFromDialog(CExposure *only, bool flag);
    float CalcCongruence(CExposure *candidate);

    // --- Project (exposureseries_project.cpp) ---
    // SaveProject sets the series' keys only once both side files are in
    // place; LoadProject leaves the series empty (and the engine's preview
    // scaling factor as it was) when the project cannot be taken.
    bool SaveProject(CIniFile &project, const QString &folder) const override;
    void LoadProject(const CIniFile &project, const QString &folder) override;
    // Both return true on failure (an error flag, not a success flag).
    static bool SaveDataBuffer(const char *data, unsigned length, const QString &path);
    static bool LoadDataBuffer(char *data, unsigned length, const QString &path);

    // --- Transforms and naming (exposureseries_transform.cpp) ---
    int RotateRight();
    int RotateLeft();
    int Flip();
    int Mirror();
    int Resize(int x0, int y0, int x1, int y1, bool flag);
    QString GetMergedFilename(int maxLength, bool unused = false) const;
    static bool caseInsensitiveLessThan(const QString &a, const QString &b);
    static bool caseInsensitiveGreaterThan(const QString &a, const QString &b);

    // --- Working size of a loaded bitmap (exposureseries_rescale.cpp) ---
    // Brings a freshly loaded bitmap to the working size: scale above 0 is a
    // linear factor, at or below 0 the settings' scaling percentage (of the
    // pixel count) is used; the smaller side is raised to 500.25 pixels
    // keeping the aspect ratio, and the area is held below 715.827882 MP.
    // width and height both above 0 force that size. Returns the bitmap itself
    // when the size changes by less than a pixel or the rescale fails, else
    // the new bitmap (with the old one's metadata; the old one is unloaded).
    // A null bitmap gives null. Reads no series state.
    static FIBITMAP *RescaleFreeImage(FIBITMAP *bitmap, float scale, int width, int height,
                                      const SRawLoadSettings &settings = RawLoadSettings());
    // The target size of RescaleFreeImage for a bitmap of bitmapWidth x
    // bitmapHeight, without the forced size.
    static SRescaleSize RescaleTargetSize(unsigned int bitmapWidth, unsigned int bitmapHeight, float scale,
                                          double scalePercent);

    // --- Camera profile name (exposureseries_profile.cpp) ---
    QString GetProfileName(bool safe) const;

    // --- RAW adjustment (exposureseries_rawadjust.cpp) ---
    // Runs the RAW adjustment chain from source into destination (RGB48,
    // width x height; they may be the same buffer) under the engine lock.
    // Steps whose values are neutral do not run; a value that is not finite
    // counts as neutral and is named on standard output. category -1 sends no
    // progress; each step reports from progressStart + (weight done / total)
    // / progressDivisor over (its weight / total) x progressScale. Returns
    // false when the chain was cancelled (the destination then holds a
    // partly developed picture), true otherwise.
    bool CalcRAWAdjustOnBuffer(MP_RAWADJUST_DATA values, unsigned int width, unsigned int height,
                               unsigned short *source, unsigned short *destination, int category,
                               float progressStart, float progressScale, float progressDivisor);
    // Develops every loaded exposure with the values (its preview resampled
    // from the result), gives the selective painter's masks the same
    // distortion and derives the synthetic exposures again. An exposure is
    // changed only when its whole chain completed.
    void CalcRAWAdjust(MP_RAWADJUST_DATA values);
    // The distortion of the values on the painter's twelve standard masks
    // (through ISeriesHost::GetSelectivePainterData); nothing without one.
    void CalcRAWAdjustSelectivePainterMasks(MP_RAWADJUST_DATA values);
    // The distortion step alone on one mask of width x height; mode 1: the
    // mask is one channel, spread into the caller's RGB scratch (width x
    // height x 3 values), distorted and copied back. A null mask does nothing.
    void CalcRAWAdjustDistortionOnMask(MP_RAWADJUST_DATA values, int width, int height, unsigned short *mask,
                                       unsigned short *scratch, int mode);
    static bool IsRAWAdjustDistortionActive(MP_RAWADJUST_DATA values);
    // The smallest size of the aspect ratio above 160 x 120 reached by steps
    // of 0.999; either out pointer may be null.
    static void CalcRAWAdjustMinimumSize(unsigned int width, unsigned int height, unsigned int *outWidth,
                                         unsigned int *outHeight);

    QVector<CExposure *> m_vecExposures;
    CExposure *m_pMaster = nullptr;
    QString m_strKernelName;
    float m_fParameters[kParameterRows][kParameterValues] = {};
    void *m_pDummyBuffer = nullptr;
    int m_iDummyBufferUses = 0;
    float m_fDynamicRange = 1.0f;
    int m_iDepthMapWidth = 0;
    int m_iDepthMapHeight = 0;
    uint16_t *m_pDepthMap = nullptr;
    // Set by a caller that reads only the full-size result (the batch run's
    // row): a merge in full-size mode then skips its preview-size pass.
    // Preview mode merges at preview size whatever it says.
    bool m_bFullSizeMergeOnly = false;
    SState m_State;
};

// The document's series: set by the document series' constructor, cleared
// only by that series' destructor (a series another part builds for its own
// use never takes it over). Only the document's series is a project
// participant.
extern CExposureSeries *g_pExposureSeries;
