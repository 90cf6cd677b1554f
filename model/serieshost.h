#pragma once
// What the exposure series needs of the windows around it, without knowing
// them.
//
// The series reads window values only from snapshots published on the GUI
// thread (SRawLoadSettings for the RAW development window, SSeriesSettings
// below for the options and main windows). What it changes in the windows
// goes through ISeriesHost, which the main window implements; a series may
// run on a worker thread (the batch window's), so an implementation queues
// every call that touches a widget to the GUI thread. Without an installed
// host these calls do nothing (kind 27 of the job runner then loads nothing).

#include <QtCore/QString>

struct FIBITMAP;
struct SSePa_Data;

class ISeriesHost
{
public:
    virtual ~ISeriesHost() = default;
    // A merge starts: the save-project action becomes enabled, the main
    // window counts the merge (past the second it unselects the undo
    // timeline) and updates its title.
    virtual void MergeStarted() = 0;
    // The preview is fitted to the screen on the first calculation.
    virtual void FitToScreenOnFirstCalculation() = 0;
    // A merge ended: the compare window is refreshed when the post-processing
    // dock is visible.
    virtual void MergeFinished() = 0;
    // A value for the usage statistics (kept only when the main window keeps
    // statistics), for example "m_iLargestImageLoaded".
    virtual void HandleStatistic(const QString &key, double value) = 0;
    // Loads an image file for image stacking; called on a job thread. The
    // caller owns the bitmap; null when loading failed.
    virtual FIBITMAP *LoadImageToFiBitmap(const QString &path, float *luminance) = 0;
    // A copy of the selective painter's data block (its mask resolution and
    // masks; the masks themselves are the painter's and may be changed in
    // place). False while there is no painter. Called on the GUI thread.
    virtual bool GetSelectivePainterData(SSePa_Data &data)
    {
        (void)data;
        return false;
    }
};

namespace SeriesHost
{
// Installs host (null removes it) and returns the one installed before.
ISeriesHost *Install(ISeriesHost *host);
ISeriesHost *Installed();
} // namespace SeriesHost

// The values of the options and main windows that the series reads, as one
// value (published by the GUI thread whenever they change; the defaults are
// the windows' own).
struct SSeriesSettings
{
    // The options window's luminance-weight sliders (red, green, blue), sent
    // to the engine before a merge, an alignment or a deghost run. Until the
    // window publishes them the engine's weights stay as they are.
    bool luminanceSlidersSet = false;
    float luminanceRed = 0.299f;
    float luminanceGreen = 0.587f;
    float luminanceBlue = 0.114f;
    // The options window's "HDR-Gamma in der Bildanzeige": pictures on screen
    // are shown with the HDR gamma.
    bool gammaView = false;
    // The buffer-coding flags of the picture side files: the main window's
    // project save mode (8 while a project is written; the project's
    // "SaveMode" value, 3 when missing, while one is read).
    int bufferCodingFlags = 8;
    // The source application named by the main window's hand-over file.
    QString sourceApplication;
};

// The values last published (the defaults before the first). Thread-safe.
SSeriesSettings SeriesSettings();
void SetSeriesSettings(const SSeriesSettings &settings);
