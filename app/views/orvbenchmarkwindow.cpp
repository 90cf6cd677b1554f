// The benchmark window: frames, phases, report and tachometer.

#include "app/views/orvbenchmarkwindow.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/guistyle.h"
#include "engine/core/MP_calc_previewviews.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclmanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPolygon>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// Runs a timed sequence of image kernels over a panning picture and turns their running time into
// a speed report, a score and a needle position. Showing the window clears the sums, computes a
// first frame and starts a timer whose ticks call calcView. A frame copies a section of the
// picture, runs the kernels of the phase the clock has reached, shows the result and adds its time
// to that phase's sums, from which SetText rebuilds the report. Phases follow elapsed time, not a
// frame count, so faster hardware fits more frames into a phase. The picture must be loaded before
// the first frame.
constexpr size_t kFramePixels = size_t(OrvBenchmarkWindow::kFrameSize) * OrvBenchmarkWindow::kFrameSize;

// Family names of the report, one per measured phase (context "Benchmark").
const char *const kFamilyNames[OrvBenchmarkWindow::kFamilies] = {
    QT_TRANSLATE_NOOP("Benchmark", "Verwacklung/Unschärfe"), QT_TRANSLATE_NOOP("Benchmark", "Dunst reduzieren"),
    QT_TRANSLATE_NOOP("Benchmark", "Brillanz"), QT_TRANSLATE_NOOP("Benchmark", "Porträtschärfe"),
    QT_TRANSLATE_NOOP("Benchmark", "Optimieren & Schärfe")};

// Where the picture pans to in each measured phase: the left edge of its scene.
constexpr float kPhaseOffsets[OrvBenchmarkWindow::kFamilies] = {0.0f, 512.0f, 1024.0f, 1536.0f, 2048.0f};

// The engine settings a frame changes, taken before and given back after it.
struct SEngineSettings
{
    float quality;
    float sampleRate;
    float exponent;
    int adaptiveMode;
    int timingOutput;

    // The values are listed in the order of the fields: a field moved or added needs the same
    // change here, or a value lands in the wrong setting. The three leading floats would swap
    // without any compiler message.
    static SEngineSettings Current()
    {
        return {MP_UI_GetCalculationQuality(), MP_UI_GetKernelSampleRate(), MP_UI_GetKernelExponent(),
                MP_UI_GetAdaptiveLumPerPixelMode(), MP_UI_GetShowExecuteKernelOutput()};
    }
    void Apply() const
    {
        MP_UI_SetCalculationQuality(quality);
        MP_UI_SetKernelSampleRate(sampleRate);
        MP_UI_SetKernelExponent(exponent);
        MP_UI_SetAdaptiveLumPerPixelMode(adaptiveMode);
        MP_UI_SetShowExecuteKernelOutput(timingOutput);
    }
};

// The frame's settings: a quick quality, so that a frame measures the
// operators rather than their largest radii, and no timing lines.
constexpr SEngineSettings kFrameSettings = {0.25f, 0.45f, 3.5f, 0, 0};

// Rows 0, 1, ... of the record take the values, each in its first place.
void SetRows(MP_Params *p, std::initializer_list<float> values)
{
    // Column 0 alone is written. The other columns keep what the record's initialisation or an
    // earlier kernel of the same frame left in them, since the kernels of one frame share a single
    // record.
    int row = 0;
    for (float v : values)
        p->p[row++][0] = v;
}

// The array reference lets only curves of exactly 12 floats compile. They fill the first 12
// columns of the row.
void SetCurve(MP_Params *p, int row, const float (&points)[12])
{
    std::copy(std::begin(points), std::end(points), p->p[row]);
}

void SetLayer(MP_Params *p, int row, float method, float opacity)
{
    p->p[row][0] = method;
    p->p[row][1] = opacity;
}

constexpr float kIdentityCurve[12] = {0.0f, 0.0f, 0.2f, 0.2f, 0.4f, 0.4f, 0.6f, 0.6f, 0.8f, 0.8f, 1.0f, 1.0f};
constexpr float kFlatCurve[12] = {0.0f, 1.0f, 0.2f, 1.0f, 0.4f, 1.0f, 0.6f, 1.0f, 0.8f, 1.0f, 1.0f, 1.0f};

} // namespace

// --- The tachometer -------------------------------------------------------------

benchmarkQLabel::benchmarkQLabel(QWidget *parent) : QLabel(parent)
{
    m_Dial.load(QStringLiteral(":/images/Tacho.png"));
}

// Logarithmic in frames per second, so that slow and fast hardware both move the needle visibly:
// each factor of 1.35 in (fps + 1) turns it by 10 degrees. A frame of 1000 ms gives log(2) /
// log(1.35) * 10 - 120, about -97 degrees; one of 10 ms gives about +34.
float benchmarkQLabel::TargetAngle(float frameTime)
{
    return std::log(1000.0f / frameTime + 1.0f) / std::log(1.35f) * 10.0f - 120.0f;
}

QColor benchmarkQLabel::NeedleColour(float shownAngle)
{
    static const float colours[3][3] = {{255.0f, 0.0f, 0.0f}, {255.0f, 255.0f, 0.0f}, {0.0f, 255.0f, 0.0f}};
    // Maps -120 .. +120 degrees to 0 .. 2, red over yellow to green. At -60 degrees g is 0.5,
    // halfway between the first two colours, which gives (255, 127, 0).
    const float g = (120.0f + shownAngle) / 240.0f * 2.0f;
    float c[3];
    if (!(g >= 0.0f)) { // also a NaN angle
        std::copy(std::begin(colours[0]), std::end(colours[0]), c);
    } else if (g > 1.9999f) {
        for (int k = 0; k < 3; ++k)
            c[k] = 0.0001f * colours[1][k] + 0.9999f * colours[2][k];
    } else {
        const int i = static_cast<int>(g);
        const float f = g - static_cast<float>(i);
        for (int k = 0; k < 3; ++k)
            c[k] = colours[i][k] * (1.0f - f) + colours[i + 1][k] * f;
    }
    return QColor(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]), 255);
}

// Only the shown angle has a lasting effect: the next paint computes the target anew from the last
// frame time, and the needle then climbs from its lower stop again.
void benchmarkQLabel::ParkNeedle()
{
    m_fTargetAngle = -120.0f;
    m_fShownAngle = -120.0f;
}

void benchmarkQLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap frame = pixmap();
    if (!frame.isNull()) {
        // Source mode replaces what is below instead of blending with it; the dial and needle need
        // the blending mode set again afterwards.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(QRect(0, 0, width(), height()), frame, frame.rect());
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawImage(QPoint(4, 4), m_Dial);

    m_fTargetAngle = TargetAngle(m_fFrameTime);
    // Each paint covers 7.5 % of the remaining way, which damps the jitter of single frame times.
    // From -120 towards +34 degrees the first paint moves the needle by about 11.5 degrees. The
    // speed of the easing thus depends on how often the label is painted.
    m_fShownAngle += (m_fTargetAngle - m_fShownAngle) * 0.075f;

    painter.setPen(QPen(QColor(16, 16, 16, 255), 1.0, Qt::SolidLine));
    painter.setBrush(QBrush(NeedleColour(m_fShownAngle), Qt::SolidPattern));
    // Moves the origin to the middle of the dial, including the 4 pixels by which the dial itself
    // is shifted. The translation must come before the rotation, so that the needle turns about
    // this point; its tip lies 26 pixels above it at 0 degrees.
    painter.translate(m_Dial.width() / 2 + 4, m_Dial.height() / 2 + 4);
    painter.rotate(m_fShownAngle);
    const QPoint needle[4] = {QPoint(0, -26), QPoint(-5, 10), QPoint(0, 5), QPoint(5, 10)};
    painter.drawPolygon(needle, 4, Qt::OddEvenFill);
}

// --- The window -------------------------------------------------------------------

OrvBenchmarkWindow::OrvBenchmarkWindow(QWidget *parent)
    : OrvInfoDialog(parent), m_strPicturePath(QStringLiteral(":/images/Benchmark1.png"))
{
    m_fnClock = [] { return MP_UI_GetActualTime(); };
    m_fnRunKernel = &OrvBenchmarkWindow::RunOnEngine;
    m_dStartTime = m_fnClock();
    setWindowTitle(tr("Benchmark Window Title"));

    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_pMainLayout->addLayout(column);

    auto *pictureRow = new QHBoxLayout;
    m_pPictureLabel = new benchmarkQLabel;
    m_pPictureLabel->setScaledContents(true);
    m_pPictureLabel->setFixedSize(kFrameSize, kFrameSize);
    pictureRow->addWidget(m_pPictureLabel);
    // Links of the report open outside, and only web addresses.
    m_pReportBrowser = new _QTextBrowser;
    m_pReportBrowser->setReadOnly(true);
    m_pReportBrowser->setFixedSize(400, kFrameSize);
    pictureRow->addWidget(m_pReportBrowser);
    column->addLayout(pictureRow);

    auto *buttonRow = new QHBoxLayout;
    m_pExitButton = new QPushButton(tr("Benchmark Exit"));
    m_pExitButton->setFixedSize(106, 34);
    m_pExitButton->setToolTip(GUI::RichToolTip(tr("tooltip BenchnarkWindow verlassen")));
    connect(m_pExitButton, &QPushButton::clicked, this, &OrvBenchmarkWindow::exitClicked);
    buttonRow->addWidget(m_pExitButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(buttonRow);

    // A failed allocation leaves a buffer null; frames then compute nothing.
    m_pWorkingPicture.reset(new (std::nothrow) uint16_t[kFramePixels * 3]);
    m_pDisplayPicture.reset(new (std::nothrow) uint32_t[kFramePixels]);
    m_pParams.reset(new (std::nothrow) MP_Params);
    if (m_pWorkingPicture)
        std::memset(m_pWorkingPicture.get(), 0, kFramePixels * 3 * sizeof(uint16_t));
}

OrvBenchmarkWindow::~OrvBenchmarkWindow() = default;

// The same buffer is passed as source and destination, so a kernel works on the result of the one
// before it.
int OrvBenchmarkWindow::RunOnEngine(const char *name, uint16_t *picture, MP_Params *params)
{
    return OpenCLManager::getInstance()->executeKernel(name, kFrameSize, kFrameSize, picture, picture, 6, 6, params,
                                                       -1, 0.0f, 0.0f, true, true);
}

// An empty function is ignored, so m_fnClock can be called without a check. The start time is
// taken again at each show, so a clock set before the show also times the whole run.
void OrvBenchmarkWindow::SetClock(Clock clock)
{
    if (clock)
        m_fnClock = std::move(clock);
}

void OrvBenchmarkWindow::SetKernelRunner(KernelRunner runner)
{
    if (runner)
        m_fnRunKernel = std::move(runner);
}

// Has an effect only before the first show, because LoadPicture reads the file once.
void OrvBenchmarkWindow::SetPicturePath(const QString &path)
{
    m_strPicturePath = path;
}

void OrvBenchmarkWindow::LoadPicture()
{
    if (m_bPictureLoaded)
        return;
    // Set before the outcome is known: a picture that is missing or has the wrong size is not
    // tried again at later shows, and the frames compute nothing.
    m_bPictureLoaded = true;
    QImage picture(m_strPicturePath);
    // A frame reads 512 columns from the offset, up to the picture's last
    // column: any other size would be read outside the picture.
    m_bPictureValid = picture.width() == kPictureWidth && picture.height() == kPictureHeight;
    if (m_bPictureValid)
        m_Picture = picture.convertToFormat(QImage::Format_RGB32);
}

void OrvBenchmarkWindow::showEvent(QShowEvent *event)
{
    LoadPicture();
    m_dStartTime = m_fnClock();
    m_dElapsedTime = 0.0;
    m_afFamilyFrames.fill(0.0f);
    m_afFamilyTime.fill(0.0f);
    m_fCurrentOffset = 0.0f;
    m_fTargetOffset = 0.0f;
    // Needs the loaded picture and the cleared sums from above. The time of this first frame is
    // taken just after the start, while the offset is still 0.
    calcView();
    SetText();
    m_fTimerInterval = 1.0f;
    // Without this, showing the window again without a done() in between would leave two timers
    // driving calcView. Deleting a null pointer does nothing.
    delete m_pRefreshTimer;
    m_pRefreshTimer = new QTimer(this);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &OrvBenchmarkWindow::calcView);
    m_pRefreshTimer->start(static_cast<int>(m_fTimerInterval));
    // The info dialog's own show handling (help panel, centring) is not used.
    QDialog::showEvent(event);
}

void OrvBenchmarkWindow::done(int r)
{
    // No further frame starts until showEvent makes a new timer; the next show also begins the
    // measurement from zero.
    delete m_pRefreshTimer;
    m_pRefreshTimer = nullptr;
    QDialog::done(r);
}

void OrvBenchmarkWindow::exitClicked()
{
    m_pPictureLabel->ParkNeedle();
    close();
}

void OrvBenchmarkWindow::CloseControlled()
{
    exitClicked();
}

void OrvBenchmarkWindow::SetGeometryToParams(MP_Params *params, qint32 par, f32 p1, f32 p2, f32 p3, f32 p4, f32 p5,
                                             f32 p6, f32 p7, f32 p8)
{
    if (!params || par < 0 || par >= MP_MAX_PARAMETER)
        return;
    // Writes columns 0 to 7 only. Callers that need the rest of the row cleared do that first, as
    // RunMeasured does.
    float *set = params->p[par];
    set[0] = p1;
    set[1] = p2;
    set[2] = p3;
    set[3] = p4;
    set[4] = p5;
    set[5] = p6;
    set[6] = p7;
    set[7] = p8;
}

// Returns 1 to kFamilies for a measured phase, kFamilies + 1 for the show phase after the
// measurement, and 0 for no phase. Both comparisons are strict, so a time exactly on the border
// between two phases belongs to neither, and that frame counts for no family.
int OrvBenchmarkWindow::PhaseAt(double t)
{
    if (t > kMeasurementLength)
        return kFamilies + 1;
    for (int k = 0; k < kFamilies; ++k) {
        if (t > k * kPhaseLength && t < (k + 1) * kPhaseLength)
            return k + 1;
    }
    return 0;
}

// Called for every computed frame, as the kernels overwrite the working picture and their effects
// would otherwise pile up. It relies on the caller having checked the buffer and the picture, and
// on the RGB32 format made by LoadPicture, which lets a line be read as QRgb values.
void OrvBenchmarkWindow::FillWorkingPicture()
{
    // Offsets stay within 0 .. 2048; held to the picture even so.
    const int first = std::clamp(static_cast<int>(m_fCurrentOffset), 0, kPictureWidth - kFrameSize);
    uint16_t *out = m_pWorkingPicture.get();
    for (int y = 0; y < kFrameSize; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(m_Picture.constScanLine(y)) + first;
        for (int x = 0; x < kFrameSize; ++x, out += 3) {
            // Spreads 8 bits over the 16 bit range: 255 becomes 65280, which still fits uint16_t.
            out[0] = static_cast<uint16_t>(qRed(line[x]) * 256);
            out[1] = static_cast<uint16_t>(qGreen(line[x]) * 256);
            out[2] = static_cast<uint16_t>(qBlue(line[x]) * 256);
        }
    }
}

// The caller fills the kernel's own rows first; shapeRow is the row directly after its layer row,
// such as 8 after 7. The whole row is cleared because the shared record may still hold curve
// points or values of an earlier kernel there.
void OrvBenchmarkWindow::RunMeasured(const char *kernel, int shapeRow, float t)
{
    MP_Params *p = m_pParams.get();
    std::fill(std::begin(p->p[shapeRow]), std::end(p->p[shapeRow]), 0.0f);
    // A region half the picture wide and as high as the picture, sweeping
    // left and right.
    SetGeometryToParams(p, shapeRow, 1.0f, 0.25f, 0.75f, 1.0f, 1.0f, 1.0f, 0.5f + 0.45f * std::sin(0.0015f * t),
                        0.5f);
    m_fnRunKernel(kernel, m_pWorkingPicture.get(), p);
}

// Sets the pan target and runs the kernels of one phase in order, each on the output of the
// previous one. The rows are refilled before every call because the next kernel gives the same
// rows another meaning. Phase 0 leaves picture and target as they are.
void OrvBenchmarkWindow::RunPhase(int phase, float t)
{
    MP_Params *p = m_pParams.get();
    if (phase >= 1 && phase <= kFamilies)
        m_fTargetOffset = kPhaseOffsets[phase - 1];

    switch (phase) {
    case 1:
        SetRows(p, {0.25f, 0.0f, 1.0f, 0.25f, 0.5f, 0.75f, 0.5f});
        SetLayer(p, 7, 0.0f, 100.0f);
        RunMeasured("MP_calcPixelKernelSharpen", 8, t);
        break;
    case 2:
    // The last phase repeats the two kernels of phase 2 and adds two more, hence the shared case
    // and the early break for phase 2.
    case 5:
        SetRows(p, {0.1875f});
        SetLayer(p, 1, 0.0f, 75.0f);
        RunMeasured("MP_calcPixelWeighedBW", 2, t);
        SetRows(p, {1.0f, 0.0f, 0.125f, 0.5f});
        SetLayer(p, 4, 0.0f, 100.0f);
        RunMeasured("MP_calcPixelLightShadow", 5, t);
        if (phase == 2)
            break;
        SetRows(p, {0.2f, 0.875f});
        SetCurve(p, 2, kIdentityCurve);
        SetLayer(p, 3, 0.0f, 100.0f);
        RunMeasured("MP_calcPixelLocalContrast", 4, t);
        SetRows(p, {0.75f, 0.223f});
        SetCurve(p, 2, kFlatCurve);
        SetLayer(p, 3, 0.0f, 100.0f);
        RunMeasured("MP_calcPixelHDLumSharpen", 4, t);
        break;
    case 3:
        SetRows(p, {0.2f});
        SetLayer(p, 1, 0.0f, 80.0f);
        RunMeasured("MP_calcPixelWeighedBW", 2, t);
        SetRows(p, {0.4f});
        SetLayer(p, 1, 0.0f, 100.0f);
        RunMeasured("MP_calcPixelHistogramEqualize", 2, t);
        break;
    case 4:
        SetRows(p, {0.2f, 0.5f, 0.5f, 0.75f, 0.35f, 0.5f});
        SetLayer(p, 6, 0.0f, 100.0f);
        RunMeasured("MP_calcPixelGradientSharpen", 7, t);
        break;
    case kFamilies + 1: {
        // The show phase swings across the whole picture, unmeasured.
        const float offset = (0.5f * std::cos(0.000057f * (t - static_cast<float>(kMeasurementLength))) + 0.5f)
                             * 2047.0f;
        // The cosine starts at 1, so the swing begins at 2047, next to the 2048 the last measured
        // phase pans to, and the picture does not jump. The left edge is reached after about 55
        // seconds. Setting target and offset alike leaves PanTowardTarget nothing to do. The
        // section was already copied for this frame, so the new offset shows in the next one.
        m_fCurrentOffset = offset;
        m_fTargetOffset = offset;
        SetRows(p, {0.5f, 0.5f + 0.05f * std::sin(0.00031f * t), 0.3f + 0.1f * std::sin(0.00043f * t)});
        SetLayer(p, 3, 0.5f, 0.5f);
        SetLayer(p, 4, 0.0f, 100.0f);
        std::fill(std::begin(p->p[5]), std::end(p->p[5]), 0.0f);
        m_fnRunKernel("MP_calcPixelRotate", m_pWorkingPicture.get(), p);
        SetRows(p, {0.4f, 0.9f});
        SetLayer(p, 2, 0.5f + 0.35f * std::sin(0.00051f * t), 0.5f + 0.35f * std::cos(0.00063f * t));
        SetCurve(p, 3, kFlatCurve);
        SetLayer(p, 4, 0.0f, 100.0f);
        std::fill(std::begin(p->p[5]), std::end(p->p[5]), 0.0f);
        m_fnRunKernel("MP_calcPixelWarp", m_pWorkingPicture.get(), p);
        break;
    }
    default:
        // On a phase boundary or before the start nothing runs.
        break;
    }
}

void OrvBenchmarkWindow::ShowFrame()
{
    MP_UI_previewColorSimple(m_pWorkingPicture.get(), m_pDisplayPicture.get(), kFrameSize, kFrameSize, kFrameSize,
                             kFrameSize, kFrameSize, 0.0f, 0.0f, kFrameSize, kFrameSize);
    m_pPictureLabel->setPixmap(GUI::PixmapFromRgb32(m_pDisplayPicture.get(), kFrameSize, kFrameSize));
}

// Moves by 0.5 % of the distance per millisecond of frame time, so the pan takes about as long at
// any frame rate. With 512 columns to go and a 20 ms frame the step is 51.2. At least one column
// is moved, as the steps would otherwise shrink without arriving, and the target is never passed,
// even when a slow frame makes the step larger than the distance.
void OrvBenchmarkWindow::PanTowardTarget(float frameTime)
{
    const float step = (m_fTargetOffset - m_fCurrentOffset) * 0.005f * frameTime;
    if (step > 0.0f)
        m_fCurrentOffset = std::min(m_fTargetOffset, m_fCurrentOffset + std::max(1.0f, step));
    else if (step < 0.0f)
        m_fCurrentOffset = std::max(m_fTargetOffset, m_fCurrentOffset + std::min(-1.0f, step));
}

void OrvBenchmarkWindow::calcView()
{
    // Between here and the restoring at the end there must be no early return, or the benchmark's
    // quick settings would stay in force for the rest of the program.
    const SEngineSettings saved = SEngineSettings::Current();
    kFrameSettings.Apply();

    // Without its buffers, or without a picture of the right size, a frame
    // has nothing to work on: it only keeps the time and the report.
    const bool canCompute = m_pWorkingPicture && m_pDisplayPicture && m_pParams && m_bPictureValid;
    if (canCompute)
        FillWorkingPicture();
    // Read once, so that the phase, the sweep of the region and the report of this frame all use
    // the same time.
    const double t = m_fnClock() - m_dStartTime;
    m_dElapsedTime = t;

    float frameTime = 0.0f;
    if (canCompute) {
        // Taken after the picture has been copied and stopped before the display, so neither
        // counts. The preparation of the record does count, along with the kernels.
        const double frameStart = m_fnClock();
        MP_Params *p = m_pParams.get();
        // Clears out the values of the previous frame's kernels; without it they would remain in
        // columns the current phase does not write.
        MP_InitOperatorRecord(p, 1.0f);
        p->lummin = 0.1f;
        p->lummax = 0.9f;
        const int phase = PhaseAt(t);
        RunPhase(phase, static_cast<float>(t));
        frameTime = static_cast<float>(m_fnClock() - frameStart);

        ShowFrame();
        PanTowardTarget(frameTime);
        // Frames on a border or in the show phase are left out, so the results stay fixed once the
        // measurement is over.
        if (phase >= 1 && phase <= kFamilies) {
            m_afFamilyFrames[static_cast<size_t>(phase - 1)] += 1.0f;
            m_afFamilyTime[static_cast<size_t>(phase - 1)] += frameTime;
        }
    }
    SetText();
    if (canCompute)
        m_pPictureLabel->m_fFrameTime = frameTime;
    // Every setting gets its saved value back, the timing output too: the
    // user's choice outlives the benchmark.
    saved.Apply();
}

// --- Report -------------------------------------------------------------------------

float OrvBenchmarkWindow::FamilySpeed(float frames, float time)
{
    // Also keeps the division below away from zero frames. A family that has not run contributes 0
    // to the score.
    if (!(frames >= 1.0f))
        return 0.0f;
    // The small addend keeps the divisor above zero when the clock saw no time pass. An average of
    // 10 ms per frame gives 2560 / 10.001 * 0.262144, about 67.1.
    return 2560.0f / (time / frames + 0.001f) * 512.0f * 512.0f / 1000000.0f;
}

// The sum is weighted by about 26.6: five families at 67.1 each reach roughly 8900.
float OrvBenchmarkWindow::Score(const std::array<float, kFamilies> &speeds)
{
    float sum = 0.0f;
    for (float v : speeds)
        sum += v;
    return sum * 9.80665f * 2.7128f;
}

QString OrvBenchmarkWindow::StarLine(float score)
{
    // Lower bound of each rating, its stars in quarters and its text.
    struct SRating
    {
        float from;
        int quarters;
        const char *text;
    };
    // Must stay sorted from high to low, since the first bound reached wins. A score of 8900
    // misses 9800 and takes the 8500 entry with 15 quarters; one below 1000 matches nothing and
    // keeps the single star set below.
    static const SRating ratings[] = {
        {16000.0f, 20, " (5/5)"},   {14300.0f, 19, " (4.75/5)"}, {12700.0f, 18, " (4.5/5)"},
        {11200.0f, 17, " (4.25/5)"}, {9800.0f, 16, " (4/5)"},    {8500.0f, 15, " (3.75/5)"},
        {7300.0f, 14, " (3.5/5)"},  {6200.0f, 13, " (3.25/5)"}, {5200.0f, 12, " (3/5)"},
        {4300.0f, 11, " (2.75/5)"}, {3500.0f, 10, " (2.5/5)"},  {2800.0f, 9, " (2.25/5)"},
        {2200.0f, 8, " (2/5)"},     {1700.0f, 7, " (1.75/5)"},  {1300.0f, 6, " (1.5/5)"},
        {1000.0f, 5, " (1.25/5)"},
    };
    int quarters = 4;
    const char *text = " (1/5)";
    for (const SRating &rating : ratings) {
        if (score >= rating.from) {
            quarters = rating.quarters;
            text = rating.text;
            break;
        }
    }
    QString line;
    for (int star = 0; star < 5; ++star) {
        // Each star takes up to four quarters of what the stars before it left over. 15 quarters
        // give 4, 4, 4, 3 and 0, hence the images Star100 three times, Star075 and Star000.
        const int filled = std::clamp(quarters - 4 * star, 0, 4);
        line += QStringLiteral("<img src=\":images/Star%1.png\">").arg(filled * 25, 3, 10, QLatin1Char('0'));
    }
    return line + QLatin1String(text);
}

// Rebuilds the whole text on each call from the stored elapsed time and the sums, without reading
// the engine clock, so the highlighted family matches the frame just computed.
void OrvBenchmarkWindow::SetText()
{
    const double t = m_dElapsedTime;
    const QString name = QCoreApplication::translate("Program", "VERSION_NAME ACUTIX");
    m_strReport.clear();
    m_strReport += QStringLiteral("<center>");
    m_strReport += QStringLiteral("<font size=\"4\">");
    m_strReport += QStringLiteral("<u>") + name + QStringLiteral(" ")
                   + QCoreApplication::translate("Program", "ACUTIX VERSION_PRO") + QStringLiteral(" - ")
                   + QStringLiteral("V1.19.02653") + QStringLiteral("</u>") + QStringLiteral("<br/><br/>");
    m_strReport += QStringLiteral("</font>");
    m_strReport += QStringLiteral("<font size=\"6\">");
    m_strReport += QCoreApplication::translate("Benchmark", "Benchmark") + QStringLiteral("<br/>");
    m_strReport += QStringLiteral("</font>");

    m_strReport += QStringLiteral("<font size=\"4\">");
    // Both description hooks may be unset and then give an empty text.
    m_strReport += m_fnOSDescription ? m_fnOSDescription() : QString();
    const QString device = m_fnOpenCLDescription ? m_fnOpenCLDescription() : QString();
    // The device is named only if the engine really calculates on the GPU; in any other mode, or
    // without a description, the core count stands in its place.
    if (!device.isEmpty() && MP_UI_GetCalcMode() == MP_CALCMODE_OPENCL_GPU)
        m_strReport += QStringLiteral(" - ") + device;
    else
        m_strReport += QStringLiteral(" - %1 logical cores").arg(MP_UI_GetIdealThreadCount());
    m_strReport += QStringLiteral("<br/>");
    // The month in the user's language, as the rest of the report, and the
    // date written as that language writes it ("19. Dezember 2026",
    // "19 December 2026").
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    const QString dateFormat = locale.language() == QLocale::German ? QStringLiteral("dd.MMMM yyyy")
                                                                    : QStringLiteral("d MMMM yyyy");
    m_strReport += locale.toString(now.date(), dateFormat) + QStringLiteral(" - ")
                   + locale.toString(now.time(), QStringLiteral("hh:mm:ss"));
    m_strReport += QStringLiteral("<br/><br/>");
    m_strReport += QStringLiteral("</font>");

    std::array<float, kFamilies> speeds{};
    for (int k = 0; k < kFamilies; ++k) {
        const size_t i = static_cast<size_t>(k);
        speeds[i] = FamilySpeed(m_afFamilyFrames[i], m_afFamilyTime[i]);
        // Families appear one after another as their first frame is counted. The speed is stored
        // before this skip, so the array is complete for the score.
        if (!(m_afFamilyFrames[i] >= 1.0f))
            continue;
        // The family being measured is shown in dark red.
        const bool current = t >= k * kPhaseLength && t < (k + 1) * kPhaseLength;
        m_strReport += QStringLiteral("<font size=\"4\">");
        m_strReport += QStringLiteral("<b>") + QCoreApplication::translate("Benchmark", kFamilyNames[k])
                       + QStringLiteral("</b><br/>");
        if (current)
            m_strReport += QStringLiteral("<font color=\"#4f0f0f\">");
        m_strReport += QString::asprintf("%6.2f ", static_cast<double>(speeds[i]))
                       + QCoreApplication::translate("Statistic", "Megapixel/Sekunde") + QStringLiteral("<br/>");
        if (current)
            m_strReport += QStringLiteral("</font>");
        m_strReport += QStringLiteral("</font>");
        m_strReport += QStringLiteral("<font size=\"3\"><br/></font>");
    }

    // The score waits until the measured phases are over, because families not yet run would count
    // as 0 and lower it.
    if (t > kMeasurementLength) {
        const float score = Score(speeds);
        m_strReport += QStringLiteral("<br/>");
        m_strReport += QStringLiteral("<font size=\"5\">");
        m_strReport += QStringLiteral("<b>") + QCoreApplication::translate("Benchmark", "Ihr Ergebnis")
                       + QStringLiteral("</b><br/>");
        m_strReport += QString::asprintf("%6.0f ", static_cast<double>(score)) + QStringLiteral(" ") + name
                       + QStringLiteral("-") + QCoreApplication::translate("Benchmark", "Marks")
                       + QStringLiteral("<br/>");
        m_strReport += StarLine(score);
        m_strReport += QStringLiteral("<br/>");
    }
    m_strReport += QStringLiteral("</font>");
    m_strReport += QStringLiteral("</center>");
    m_pReportBrowser->setHtml(m_strReport);
}
