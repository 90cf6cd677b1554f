#pragma once
// The benchmark window: a timed speed test of the engine's typical effects.
//
// While the window is open it computes one animated 512 x 512 frame after
// another from a built-in picture with a fixed sequence of operators, shows
// each frame under a small tachometer and writes a report beside it. The
// measurement runs 37.5 seconds in five phases of 7.5 seconds, one effect
// family each; the report gives each family's speed in megapixels per second
// and at the end a score with a rating of one to five stars. Afterwards the
// picture keeps moving, unmeasured, until the window closes.
//
// The measurement uses its own picture buffers and parameter record and never
// touches the open document. The engine settings it changes for a frame are
// process-wide and are given back at the end of the same frame.
//
// Everything runs on the GUI thread: a 1 ms timer drives the frames while the
// window is shown. The clock and the operator runner are seams, so that tests
// can drive frames at chosen times and record the operator calls.

#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"

#include <QtGui/QImage>
#include <QtWidgets/QLabel>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

struct MP_Params;
class QPaintEvent;
class QPushButton;
class QShowEvent;
class QTimer;

// The frame with the tachometer in its top left corner. Every repaint moves
// the needle one smoothing step toward the angle of the last frame time.
class benchmarkQLabel : public QLabel
{
    Q_OBJECT

public:
    explicit benchmarkQLabel(QWidget *parent = nullptr);

    // The angle the needle heads for at a frame time in milliseconds:
    // ln(1000 / frameTime + 1) / ln(1.35) * 10 - 120 degrees (0 degrees points
    // up, -120 is the slowest end of the scale).
    static float TargetAngle(float frameTime);
    // The needle's colour at the shown angle: red at -120 over yellow at 0 to
    // green at +120.
    static QColor NeedleColour(float shownAngle);

    // Puts the needle to rest at the slow end.
    void ParkNeedle();

    float m_fFrameTime = 1000.0f;   // milliseconds, set by the window each frame
    float m_fTargetAngle = -120.0f; // degrees
    float m_fShownAngle = -120.0f;  // degrees
    QImage m_Dial;                  // ":/images/Tacho.png", 63 x 63

protected:
    void paintEvent(QPaintEvent *event) override;
};

class OrvBenchmarkWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    // The picture: five 512 x 512 scenes side by side.
    static constexpr int kFrameSize = 512;
    static constexpr int kPictureWidth = 5 * kFrameSize;
    static constexpr int kPictureHeight = kFrameSize;
    static constexpr int kFamilies = 5;
    // Length of one measured phase and of the whole measurement, ms.
    static constexpr double kPhaseLength = 7500.0;
    static constexpr double kMeasurementLength = 5 * kPhaseLength;

    // The engine clock in milliseconds.
    using Clock = std::function<double()>;
    // Runs the named operator on the 512 x 512 working picture in place.
    using KernelRunner = std::function<int(const char *name, uint16_t *picture, MP_Params *params)>;

    explicit OrvBenchmarkWindow(QWidget *parent = nullptr);
    ~OrvBenchmarkWindow() override;

    // As the exit button: parks the needle and closes the window.
    void CloseControlled();
    // Rebuilds the report and shows it.
    void SetText();

    // The speed of a family in megapixels per second from its frame count
    // and the sum of its frame times (ms); 0 without frames.
    static float FamilySpeed(float frames, float time);
    // The score of the five family speeds.
    static float Score(const std::array<float, kFamilies> &speeds);
    // The HTML of the five stars and the rating text (" (3.75/5)") of a score.
    static QString StarLine(float score);

    // The default runner: the operator through the OpenCL manager, which
    // chooses the device or the CPU per call, without progress messages.
    static int RunOnEngine(const char *name, uint16_t *picture, MP_Params *params);

    // --- Seams, for tests; the defaults are the engine's ---
    void SetClock(Clock clock);
    void SetKernelRunner(KernelRunner runner);
    // The benchmark picture read at the first show; ":/images/Benchmark1.png"
    // unless set before that show.
    void SetPicturePath(const QString &path);

    // The operating-system description and the OpenCL device text of the
    // report, asked for at each report; set by the main window.
    std::function<QString()> m_fnOSDescription;
    std::function<QString()> m_fnOpenCLDescription;

    // --- State, read by tests ---
    benchmarkQLabel *PictureLabel() const { return m_pPictureLabel; }
    _QTextBrowser *ReportBrowser() const { return m_pReportBrowser; }
    const QString &ReportText() const { return m_strReport; }
    // Null when its allocation failed.
    const uint16_t *WorkingPicture() const { return m_pWorkingPicture.get(); }
    // True once a picture of 2560 x 512 pixels was loaded.
    bool HasPicture() const { return m_bPictureValid; }
    double ElapsedTime() const { return m_dElapsedTime; }
    float CurrentOffset() const { return m_fCurrentOffset; }
    float TargetOffset() const { return m_fTargetOffset; }
    float FamilyFrames(int family) const { return m_afFamilyFrames[static_cast<size_t>(family)]; }
    float FamilyTime(int family) const { return m_afFamilyTime[static_cast<size_t>(family)]; }

public slots:
    void exitClicked();
    void done(int r) override;
    // Writes the eight values p1 ... p8 into the first region-shape set of
    // row par of the record.
    void SetGeometryToParams(MP_Params *params, qint32 par, f32 p1, f32 p2, f32 p3, f32 p4, f32 p5, f32 p6, f32 p7,
                             f32 p8);
    // Computes and shows one frame.
    void calcView();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The phase of elapsed time t: 1 to 5 measured, 6 the show phase after
    // the measurement, 0 on a phase boundary or before the start.
    static int PhaseAt(double t);
    void LoadPicture();
    void FillWorkingPicture();
    void RunPhase(int phase, float t);
    void RunMeasured(const char *kernel, int shapeRow, float t);
    void ShowFrame();
    void PanTowardTarget(float frameTime);

    benchmarkQLabel *m_pPictureLabel = nullptr;
    _QTextBrowser *m_pReportBrowser = nullptr;
    QPushButton *m_pExitButton = nullptr;
    QTimer *m_pRefreshTimer = nullptr; // made at each show, destroyed by done

    std::unique_ptr<uint16_t[]> m_pWorkingPicture; // 512 x 512 RGB48
    std::unique_ptr<uint32_t[]> m_pDisplayPicture; // 512 x 512 ARGB
    std::unique_ptr<MP_Params> m_pParams;          // the current frame's record

    double m_dStartTime = 0.0;   // ms, engine clock
    double m_dElapsedTime = 0.0; // ms, start of the current frame minus start time
    float m_fTimerInterval = 1.0f;
    float m_fCurrentOffset = 0.0f;
    float m_fTargetOffset = 0.0f;

    QString m_strPicturePath;
    bool m_bPictureLoaded = false; // loading was tried; it is never tried again
    bool m_bPictureValid = false;
    QImage m_Picture; // RGB32, 2560 x 512 when valid

    QString m_strReport;
    std::array<float, kFamilies> m_afFamilyFrames{};
    std::array<float, kFamilies> m_afFamilyTime{};

    Clock m_fnClock;
    KernelRunner m_fnRunKernel;
};
