// Image stacking: dark, flat or light frames of one size averaged into a
// master. Frames are loaded and aligned in parallel batches on series jobs,
// brightness-matched to the first frame, summed into a 32-bit accumulator
// and divided by their number; the master is saved and can be opened.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/guistyle.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/options/orvoptionswindow.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_mtb.h"
#include "engine/series/MP_calc_stack.h"
#include "model/alignmentthreads.h"
#include "model/exposure.h"
#include "model/rawloadsettings.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr unsigned kStackCategory = 1;
// Samples are summed as 32-bit numbers. 30000 samples of at most 65535 make 1,966,050,000, which
// stays below the uint32_t limit of 4,294,967,295; a much higher cap would need a wider
// accumulator.
constexpr int kMaximumFrames = 30000;

// The values double as indices: kind - 1 selects the dialog caption and the name suffix, so the
// order here must match both of those arrays. eCANCELLED has no entry in them and has to be turned
// away first.
enum EFrameKind
{
    eCANCELLED = 0,
    eDARK = 1,
    eFLAT = 2,
    eLIGHT = 3,
};

// The free functions here have no tr() of their own, and these texts are looked up in the
// CExposureSeries context; under another context Qt would fall back to the German source text.
QString SeriesText(const char *text) { return QCoreApplication::translate("CExposureSeries", text); }

// The state of one run that the frames share.
struct SStackRun
{
    int kind = eCANCELLED;
    float precision = 0.5f;
    float radius = 0.5f;
    int interpolation = 0;
    // Set by the first frame counted, after its own RAW step, and then read as the target
    // brightness of later flats and lights.
    float referenceLuminance = 0.0f;
    // Cleared once per run; the trials then rewrite just the two entries they use.
    MP_Params matchParams;
    // Brightness trials (flats and lights), made at the first need.
    MP_Buffer16 matching;
    // Byte maps of the lights: the alignment and turn references of the first
    // light frame, a smoothing scratch map and the current frame's map.
    MP_Buffer<uint8_t> alignReference, turnReference, smoothing, current;
    // Seconds spent in each step, for the summary.
    double load = 0, convert = 0, luminance = 0, rotation = 0, alignment = 0, memory = 0;
};

// A re-exposure of the frame in place from brightness a to b, through the
// kernel road.
void ReExposeInPlace(uint16_t *frame, int width, int height, float from, float to)
{
    // Swapping from and to takes an earlier step back, which StackFrame relies on when it builds
    // the alignment reference.
    MP_Params p;
    MP_ClearParams(&p);
    p.p[0][0] = from;
    p.p[1][0] = to;
    OpenCLManager::getInstance()->executeKernel("MP_calcPixelReExposePicture", unsigned(width), unsigned(height),
                                                frame, frame, 6, 6, &p, -1, 0.0f, 0.0f, true, true);
}

// The part of a path after its last backslash, as the log names a frame.
QString FrameText(const QString &path) { return path.section(QLatin1Char('\\'), -1); }

// The answer is read from the button pressed, not from the return value of exec(), which has no
// useful meaning for custom buttons. Cancelling or closing the box matches none of the three and
// gives eCANCELLED.
int AskFrameKind(const QString &styleSheet)
{
    QMessageBox box(QMessageBox::Question, SeriesText("Bildsequenz stapeln"), SeriesText("Bildsequenz stapeln"),
                    QMessageBox::NoButton, nullptr);
    box.setInformativeText(SeriesText("Welche Art von Bildern wollen Sie stapeln?"));
    QPushButton *dark = box.addButton(SeriesText("Darkframes"), QMessageBox::ActionRole);
    QPushButton *flat = box.addButton(SeriesText("Flatframes"), QMessageBox::ActionRole);
    QPushButton *light = box.addButton(SeriesText("Lightframes"), QMessageBox::ActionRole);
    box.addButton(SeriesText("Abbrechen"), QMessageBox::RejectRole);
    box.setStyleSheet(styleSheet);
    box.exec();
    const QAbstractButton *pressed = box.clickedButton();
    return pressed == dark ? eDARK : pressed == flat ? eFLAT : pressed == light ? eLIGHT : eCANCELLED;
}

// The STYLE_ words are placeholders, not valid style sheet values; the text has to pass through
// GUI::ReplaceStyleSheetCodes before a widget gets it.
const char *const kQuestionStyleSheet =
    "QLabel { color: #STYLE_TEXTCOLOR; } QMessageBox { background-color: #STYLE_BACKGROUND; } QPushButton { "
    "min-width:150px; min-height: 30px;  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
    "#STYLE_BACKGROUND+3, stop: 1 #STYLE_BACKGROUND+2); border: 1px solid qlineargradient(x1: 0, y1: 0, x2: 0, "
    "y2: 1, stop: 0 #STYLE_BORDERCOLOR+1, stop: 1 #STYLE_BORDERCOLOR+3); border-radius: STYLE_BORDERRADIUS-1; "
    "color: #STYLE_TEXTCOLOR+1; } QPushButton:hover { background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: "
    "1, stop: 0 #STYLE_MAINCOLOR-2, stop: 1 #STYLE_MAINCOLOR-2); border-radius: STYLE_BORDERRADIUS-1; border: 1px "
    "solid #STYLE_MAINCOLOR+3; }";

// The search step of the alignment sliders: below the middle the values are
// drawn toward 0.2, from the middle on they stay.
float SliderFactor(float value) { return value < 0.5f ? value * 0.6f + 0.2f : value; }

// One accepted frame, converted into frame: the RAW brightness step, the
// brightness matching of flats and lights, and for lights the references
// (first frame) or the turn test and an alignment job (later frames).
// counted is the number of frames counted before this one.
void StackFrame(SStackRun &run, unsigned short *frame, FIBITMAP *bitmap, float previewLuminance, const QString &path,
                int counted, CAlignmentScheduler &aligner, OrvOptionsWindow *options)
{
    // The names below are references into run, so what one frame allocates or measures is there
    // for the next one, across batches too.
    const int kind = run.kind;
    float &referenceLuminance = run.referenceLuminance;
    MP_Params &matchParams = run.matchParams;
    MP_Buffer16 &matching = run.matching;
    MP_Buffer<uint8_t> &alignReference = run.alignReference;
    MP_Buffer<uint8_t> &turnReference = run.turnReference;
    MP_Buffer<uint8_t> &smoothing = run.smoothing;
    MP_Buffer<uint8_t> &current = run.current;
    // An alias, not a copy: time added here ends up in the summary that CalcLoadAndStackImages
    // prints.
    SStackRun &times = run;
    const int width = int(FreeImage_GetWidth(bitmap));
    const int height = int(FreeImage_GetHeight(bitmap));
    const size_t pixels = size_t(width) * size_t(height);

    double t = MP_UI_GetActualTime();
    CExposure::own_FreeImage_ConvertToRGB16(bitmap, frame, false);
    // A camera RAW frame is brought toward the brightness of its embedded
    // preview.
    if (previewLuminance >= 0.0f) {
        // The caller's default of -1 marks a frame without a preview brightness, which is why the
        // test above accepts zero but no negative value.
        const float frameLuminance = MP_UI_GetAverageLuminance(frame, float(width), float(height));
        const float d = previewLuminance - frameLuminance;
        const float sign = d > 0.0f ? 1.0f : d < 0.0f ? -1.0f : 0.0f;
        // The small exponent makes the step steep near zero. A preview brighter by 0.1 gives
        // 0.1^0.175 = 0.67 and a target of about 0.83; one darker by 0.1 gives about 0.17. Equal
        // brightness gives 0.5, the starting value, and the clamp keeps a difference of -1 at 0.01
        // instead of 0.
        const float target = std::clamp(0.5f + sign * 0.5f * std::pow(std::fabs(d), 0.175f), 0.01f, 1.0f);
        ReExposeInPlace(frame, width, height, 0.5f, target);
    }
    times.convert += MP_UI_CalcTimeDifference(t) / 1000.0;

    // Darks skip the matching and go into the sum at their own level.
    if (kind == eFLAT || kind == eLIGHT) {
        t = MP_UI_GetActualTime();
        const QByteArray text = FrameText(path).toLocal8Bit();
        // counted is the number of frames converted so far, not the file index, so when the first
        // file fails to load the next usable one becomes the reference.
        if (counted == 0) {
            referenceLuminance = MP_UI_GetAverageLuminanceFull(frame, float(width), float(height));
            std::printf("%s - %f", text.constData(), referenceLuminance);
        } else {
            const float luminance = MP_MT_GetAverageLuminanceFull(frame, float(width), float(height));
            std::printf("%s - %f ", text.constData(), luminance);
            // One buffer serves the whole run because the caller accepts frames of a single size.
            // If the allocation fails, this frame is stacked unmatched and the next one tries
            // again.
            if (!matching)
                matching = MP_Malloc16(pixels * 3);
            if (matching) {
                // A search by halving: the exposure starts in the middle and moves by 0.25, 0.125
                // and so on. If the trial at 0.5 is too bright, x becomes 0.25; if that one is too
                // dark, x becomes 0.375. Ten steps keep x strictly between 0 and 1.
                float x = 0.5f;
                float step = 0.25f;
                float trial = luminance;
                for (int n = 0; n < 10; ++n) {
                    matchParams.p[0][0] = 0.5f;
                    matchParams.p[1][0] = x;
                    // The trial goes into the separate buffer, so each round starts from the
                    // untouched frame and rounding losses do not add up.
                    MP_calcPixelReExposePicture(unsigned(width), unsigned(height), frame, matching.get(), 6, 6,
                                                &matchParams);
                    trial = MP_MT_GetAverageLuminanceFull(matching.get(), float(width), float(height));
                    std::printf(" %f ", trial);
                    // Leaving before x moves keeps the exposure whose trial met the tolerance.
                    if (std::fabs(trial - referenceLuminance) < 0.001f)
                        break;
                    x += trial > referenceLuminance ? -step : step;
                    step *= 0.5f;
                }
                if (x >= 0.0f) {
                    // The frame itself is changed here for the first time, in one step from 0.5 to
                    // the value found.
                    ReExposeInPlace(frame, width, height, 0.5f, x);
                    std::printf("-> %f (changed)", trial);
                } else {
                    std::printf(" -> unchanged");
                }
            }
        }
        // Time differences are in milliseconds, while the totals are kept in seconds.
        times.luminance += MP_UI_CalcTimeDifference(t) / 1000.0;
        std::printf(" -> %f ms \r\n", MP_UI_CalcTimeDifference(t));
    }

    // Darks and flats end here: they are neither turned nor aligned.
    if (kind != eLIGHT)
        return;
    t = MP_UI_GetActualTime();
    if (counted == 0) {
        // The first light frame is the reference of the turn test and of the
        // alignment.
        alignReference = MP_MallocArray<uint8_t>(pixels);
        // Turn test and alignment have separate references because they are built from the frame
        // at different brightness and by different conversions.
        turnReference = MP_MallocArray<uint8_t>(pixels);
        smoothing = MP_MallocArray<uint8_t>(pixels);
        current = MP_MallocArray<uint8_t>(pixels);
        // This changes the engine's luminance weights for the rest of the run, before the first
        // map is built. CalcLoadAndStackImages saved the former weights and puts them back at the
        // end.
        MP_UI_SetLuminanceRGBFromBuffer(frame, width, height, 1);
        float r = 0, g = 0, b = 0;
        MP_UI_GetLuminanzConvRGB(&r, &g, &b);
        if (options)
            options->SetLuminanceRGBSliderValues(r, g, b);
        if (turnReference && smoothing) {
            // Later frames must get their map by the same conversion and the same smoothing, or
            // the congruence values would not be comparable.
            MP_convertToMTB2(frame, turnReference.get(), width, height, nullptr, nullptr, nullptr);
            MP_smoothMTB(2, width, height, turnReference.get(), smoothing.get());
        }
        const float level = MP_UI_GetAverageLuminance(frame, float(width), float(height));
        // The alignment map is taken from a frame re-exposed against its own brightness: a level
        // of 0.2 leads to 0.8, a level of 0.7 to 0.3.
        ReExposeInPlace(frame, width, height, 0.5f, 1.0f - level);
        if (smoothing && alignReference) {
            MP_convertToMTB(frame, alignReference.get(), width, height, nullptr, nullptr, nullptr);
            MP_smoothMTB(2, width, height, alignReference.get(), smoothing.get());
        }
        // The same step backwards. This frame is also summed into the master, so it must not keep
        // the exposure that was meant for the map.
        ReExposeInPlace(frame, width, height, 1.0f - level, 0.5f);
        times.rotation += MP_UI_CalcTimeDifference(t) / 1000.0;
        // The reference gets no alignment job; the others are moved onto it.
        return;
    }
    // Without a reference map a later frame is neither turned nor aligned, yet the caller still
    // adds it to the sum.
    if (!alignReference)
        return;
    // If one of these maps is missing, the turn test alone is left out and the alignment job below
    // is still queued.
    if (current && smoothing && turnReference) {
        MP_convertToMTB2(frame, current.get(), width, height, nullptr, nullptr, nullptr);
        MP_smoothMTB(2, width, height, current.get(), smoothing.get());
        const float upright = MP_MT_calcMTBcongruenceFull(turnReference.get(), current.get(), width, height);
        // Mirroring and flipping together make a turn by 180 degrees. It is done on the byte map
        // first, as the pixels need turning only if the turned map fits better.
        MP_MT_MirrorImageBuffer_uchar(current.get(), width, height);
        MP_MT_FlipImageBuffer_uchar(current.get(), width, height);
        const float turned = MP_MT_calcMTBcongruenceFull(turnReference.get(), current.get(), width, height);
        // The comparison is strict, so a tie leaves the frame as it is.
        const bool flipped = turned > upright;
        if (flipped) {
            // The frame gets the same two operations as its map, and must get them before the
            // scheduler runs the job queued below.
            MP_MT_MirrorImageBuffer_ushort3(frame, width, height);
            MP_MT_FlipImageBuffer_ushort3(frame, width, height);
        }
        const QByteArray text = FrameText(path).toLocal8Bit();
        std::printf("%s: 180 Congruence: %f - %f%s -> %f ms \r\n", text.constData(), upright, turned,
                    flipped ? " - flipped" : " - not flipped", MP_UI_CalcTimeDifference(t));
    }
    times.rotation += MP_UI_CalcTimeDifference(t) / 1000.0;
    // Queuing only prepares the work; the caller runs it with Process() once the batch is
    // converted. If no job is handed out, the frame is summed without alignment.
    if (CAlignmentThread *job = aligner.Enqueue(eALIGN_STACK)) {
        // The job works in place on a plain pointer, so the frame buffer has to live until
        // Process() has returned; the caller keeps it in its frames list until then.
        job->m_pSource = frame;
        job->m_pDestination = frame;
        job->m_iWidth = width;
        job->m_iHeight = height;
        job->m_fQuality = run.precision;
        job->m_fRadius = run.radius;
        // Shared by the jobs of later batches as well, so the map may be released only after the
        // last batch.
        job->m_pReferenceBitmap = alignReference.get();
        job->m_iInterpolation = run.interpolation;
        job->m_fThreshold = 0.9f;
        job->m_iCellSize = 64;
        job->m_iStep = 1;
        job->m_pMap2 = nullptr;
    }
}

} // namespace

void OrvMainWindow::loadAndStackImages()
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(1);
        return;
    }
    // With a series open, newProject() has to succeed first; if it returns false nothing is
    // stacked.
    if (m_pExposureSeries && !newProject())
        return;
    CalcLoadAndStackImages();
}

// Builds the proposed name from the first frame: "C:\shots\dark.01.cr2" with 20 dark frames gives
// "dark.01_plus_19_Masterdark" where the suffix is not translated.
QString OrvMainWindow::StackedImageName(const QString &firstPath, int frames, int kind)
{
    QString name = firstPath;
    // Both separators are brought to one form so that a single cut finds the file name.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    // Only the file's own ending goes, never a dot of a folder name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // Happens for an empty path, or for a name that is nothing but an ending, such as ".cr2".
    if (name.isEmpty())
        name = tr("MyImage");
    // frames includes the first one, which the name already stands for, hence the minus one.
    name += QStringLiteral("_plus_") + QString::number(frames - 1);
    const QString kinds[] = {tr("Masterdark"), tr("Masterflat"), tr("Masterlight")};
    // The clamp keeps the index within the three suffixes even for eCANCELLED.
    return name + QLatin1Char('_') + kinds[std::clamp(kind, int(eDARK), int(eLIGHT)) - 1];
}

// Runs the whole job. Per batch it loads in parallel, converts and matches frame by frame through
// StackFrame, aligns in parallel, then sums and frees, so the converted frames of just one batch
// are held at a time. Engine settings changed on the way are restored before the question about
// loading; there must be no early return between saving and restoring them.
void OrvMainWindow::CalcLoadAndStackImages()
{
    // --- Choosing the frames ---
    const int kind = AskFrameKind(GUI::ReplaceStyleSheetCodes(QString::fromLatin1(kQuestionStyleSheet)));
    if (kind == eCANCELLED)
        return;
    // The RAW development window's alignment settings, as last published.
    const SRawLoadSettings settings = RawLoadSettings();
    // Clamped while still signed; a negative setting cast directly would become a huge unsigned
    // number.
    const unsigned quality = unsigned(std::clamp(settings.alignmentQuality, 0, 3));
    const char *const captions[] = {QT_TR_NOOP("DARKframes auswählen"), QT_TR_NOOP("FLATframes auswählen"),
                                    QT_TR_NOOP("LIGHTframes auswählen")};
    const QString chosen =
        askForFile(EFileDialogMode::OpenSeveral, tr(captions[kind - 1]), m_strImageLoadFilter,
                   OrvOptionsWindow::PATH_SINGLE, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                   QString());
    if (chosen.isEmpty())
        return;
    // The dialog's answer holds several paths in one string, separated by line feeds.
    QStringList files = chosen.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The order matters: the first usable file sets the stack size, the proposed name and the
    // references. It is a plain text order, so "img10" comes before "img2".
    std::sort(files.begin(), files.end());
    const int count = std::min<int>(kMaximumFrames, int(files.size()));
    // At least one, because the loop below takes a remainder by this number.
    const int batch = std::max(1, MP_UI_GetIdealThreadCount());

    // --- Preparation ---
    float savedRed = 0, savedGreen = 0, savedBlue = 0;
    // Saved before StackFrame can replace the weights with those of the first light frame.
    MP_UI_GetLuminanzConvRGB(&savedRed, &savedGreen, &savedBlue);
    const int savedKernelOutput = MP_UI_GetShowExecuteKernelOutput();
    SStackRun run;
    run.kind = kind;
    // SliderFactor lifts low settings: 0 becomes 0.2 and 0.25 becomes 0.35, while 0.5 and above
    // pass unchanged, so the curve has no jump in the middle.
    run.precision = SliderFactor(settings.alignmentAccuracy);
    run.radius = SliderFactor(settings.alignmentSearchRadius);
    run.interpolation = settings.alignmentInterpolation;
    MP_ClearParams(&run.matchParams);
    SStackRun &times = run;
    MP_UI_SetAlignQualityValues(quality);
    MP_UI_CalcZoomTable(run.interpolation);
    MP_UI_SetShowExecuteKernelOutput(1);
    const double start = MP_UI_GetActualTime();

    // The three lists are indexed by file number. A null bitmap or an empty frame means the file
    // has nothing to contribute at that stage.
    std::vector<FIBITMAP *> bitmaps(size_t(count), nullptr);
    std::vector<float> previewLuminance(size_t(count), -1.0f);
    std::vector<MP_Buffer16> frames(static_cast<size_t>(count));
    MP_Buffer<uint32_t> accumulator;
    int stackWidth = 0, stackHeight = 0;
    int summed = 0; // n: frames converted and counted
    QString firstPath;

    {
        // The progress window lives in this block, so it is gone before the message boxes and the
        // save dialog appear.
        OrvProgressThread progress(1, getProgressThreadDelay());
        OrvProgressThread::OpenCategory(kStackCategory, false);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_STACK_SEQUENCE);
        const QString baseTitle =
            QCoreApplication::translate("ProgressWindowTitle", "Bildsequenz Stapeln");
        OrvProgressThread::AddMessage(kStackCategory, 0.0f);

        for (int j = 0; j < count; ++j) {
            OrvProgressThread::SetTitle(baseTitle + QString::asprintf(" - %d/%d", j, count));
            OrvProgressThread::AddMessage(kStackCategory, float(j) / float(count));
            // The work is done at the first index of a batch, and the other indices just report
            // progress. With 20 files and batches of 8, work happens at 0, 8 and 16, and the last
            // batch ends at 20.
            if (j % batch != 0) {
                OrvProgressThread::AddMessage(kStackCategory, float(j + 1) / float(count));
                continue;
            }
            const int end = std::min(j + batch, count);
            MP_ClearBuffer();
            std::printf("\n");

            // Loading, in parallel.
            double t = MP_UI_GetActualTime();
            {
                CAlignmentScheduler loader;
                std::vector<CAlignmentThread *> jobs;
                for (int i = j; i < end; ++i) {
                    CAlignmentThread *job = loader.Enqueue(eLOAD_IMAGE);
                    if (job)
                        job->m_strPath = files[i];
                    // A missing job is stored too, so that position i - j still belongs to file i.
                    jobs.push_back(job);
                }
                loader.Process();
                for (int i = j; i < end; ++i) {
                    if (CAlignmentThread *job = jobs[size_t(i - j)]) {
                        // The bitmap passes from the job to the list, and the job's pointer is
                        // cleared so that there is one owner left.
                        bitmaps[size_t(i)] = job->m_pBitmap;
                        previewLuminance[size_t(i)] = job->m_fLuminance;
                        job->m_pBitmap = nullptr;
                    }
                }
            }
            times.load += MP_UI_CalcTimeDifference(t) / 1000.0;
            OrvProgressThread::AddMessage(kStackCategory, float(j) / float(count));

            // A new scheduler per batch, declared outside the conversion loop because it collects
            // the jobs of all the batch's frames.
            CAlignmentScheduler aligner;
            for (int i = j; i < end; ++i) {
                // A reference to the list entry: rotating, unloading and clearing below must reach
                // the list, or the final clean-up would free a bitmap twice.
                FIBITMAP *&bitmap = bitmaps[size_t(i)];
                if (!bitmap)
                    continue; // a file that did not load is passed over
                // Has to come before the size is read, as a quarter turn swaps width and height
                // and decides whether the frame fits the stack.
                bitmap = RotateFreeImageByExifOrientation(bitmap);
                if (!bitmap)
                    continue;
                const int width = int(FreeImage_GetWidth(bitmap));
                const int height = int(FreeImage_GetHeight(bitmap));
                bool accepted = false;
                // The first file that loads fixes the size. This happens even if the accumulator
                // cannot be allocated, so the allocation is not repeated and its error is reported
                // once.
                if (stackWidth == 0) {
                    stackWidth = width;
                    stackHeight = height;
                    firstPath = files[i];
                    accepted = true;
                    t = MP_UI_GetActualTime();
                    accumulator = MP_MallocArray<uint32_t>(size_t(width) * size_t(height) * 3);
                    times.memory += MP_UI_CalcTimeDifference(t) / 1000.0;
                    // The frames are added onto these values, so they have to start at zero.
                    if (accumulator)
                        std::fill_n(accumulator.get(), size_t(width) * size_t(height) * 3, 0u);
                    else
                        OrvProgressThread::AddMessage(kStackCategory,
                                                      tr("Nicht genug Speicher für das Stacking-Ergebnisbild"),
                                                      eMESSAGE_ERROR);
                } else {
                    // A frame of another size is passed over without a message and is not counted.
                    accepted = width == stackWidth && height == stackHeight;
                }
                if (accumulator && accepted) {
                    t = MP_UI_GetActualTime();
                    MP_Buffer16 frame = MP_Malloc16(size_t(width) * size_t(height) * 3);
                    times.memory += MP_UI_CalcTimeDifference(t) / 1000.0;
                    // A frame without a buffer stays out of both the sum and the count, so the
                    // average remains correct.
                    if (!frame) {
                        OrvProgressThread::AddMessage(kStackCategory, tr("Nicht genug Speicher für die Bildverrechnung"),
                                                      eMESSAGE_ERROR);
                    } else {
                        // summed is still the count before this frame; zero makes StackFrame treat
                        // it as the reference.
                        StackFrame(run, frame.get(), bitmap, previewLuminance[size_t(i)], files[i], summed, aligner,
                                   m_pOptionsWindow);
                        frames[size_t(i)] = std::move(frame);
                        // This count is the divisor of the average, so it must rise exactly when a
                        // frame is put into the list.
                        ++summed;
                    }
                }
                // The pixels have been converted by now and the alignment job uses the frame
                // buffer, so the bitmap can go.
                FreeImage_Unload(bitmap);
                bitmap = nullptr;
            }

            t = MP_UI_GetActualTime();
            // Must finish before the summing, since the jobs write their result into the same
            // frame buffers.
            aligner.Process();
            times.alignment += MP_UI_CalcTimeDifference(t) / 1000.0;

            if (accumulator) {
                for (int k = j; k < end; ++k) {
                    // Empty entries are files that were passed over; the progress display still
                    // moves on for them.
                    if (frames[size_t(k)]) {
                        const double add = MP_UI_GetActualTime();
                        MP_UI_calcAddToStack(stackWidth, stackHeight, accumulator.get(), frames[size_t(k)].get());
                        std::printf("Add to Stack: %.3f ms\n", MP_UI_CalcTimeDifference(add));
                    }
                    OrvProgressThread::SetTitle(baseTitle + QString::asprintf(" - %d/%d", k + 1, count));
                    OrvProgressThread::AddMessage(kStackCategory, float(k + 1) / float(count));
                }
            }
            QDir().mkpath(QDir::tempPath() + QStringLiteral("/QuietraStacking/"));
            t = MP_UI_GetActualTime();
            // Freed before the next batch is loaded, which keeps memory use tied to the batch size
            // and not to the length of the sequence.
            for (int k = j; k < end; ++k)
                frames[size_t(k)].reset();
            times.memory += MP_UI_CalcTimeDifference(t) / 1000.0;
            OrvProgressThread::AddMessage(kStackCategory, float(j + 1) / float(count));
        }

        // Entries are set to null when their bitmap is unloaded, so this frees nothing a second
        // time.
        for (FIBITMAP *bitmap : bitmaps)
            if (bitmap)
                FreeImage_Unload(bitmap);
        frames.clear();
        progress.Quit();
    }
    run.matching.reset();
    run.alignReference.reset();
    run.turnReference.reset();
    run.smoothing.reset();
    run.current.reset();
    MP_ClearBuffer();

    const char *const rule = "-------------------------------------";
    std::printf("%s\n", rule);
    std::printf("%10.3f sec - Load Images\n", times.load);
    std::printf("%10.3f sec - Convert to 16-Bit\n", times.convert);
    std::printf("%10.3f sec - Luminance Correction\n", times.luminance);
    std::printf("%10.3f sec - Darkframe Calibration\n", 0.0);
    std::printf("%10.3f sec - Flatframe Calibration\n", 0.0);
    std::printf("%10.3f sec - 180° Rotation\n", times.rotation);
    std::printf("%10.3f sec - Alignment\n", times.alignment);
    std::printf("%10.3f sec - Sigma-Clipping\n", 0.0);
    std::printf("%10.3f sec - Temp-File handling\n", 0.0);
    std::printf("%10.3f sec - Memory handling\n", times.memory);
    std::printf("%s\n", rule);
    // Counted from after the file dialog and printed before the save dialog, so waiting for the
    // user is not included.
    std::printf("%10.3f sec - Full Stacking Time\n", MP_UI_CalcTimeDifference(start) / 1000.0);
    std::fflush(stdout);

    // --- Finishing ---
    QString savedPath;
    // This also protects the division below from a zero divisor. Without an accumulator neither
    // branch runs, and the method restores the settings and ends.
    if (accumulator && summed == 0) {
        // Every frame was refused: there is nothing to divide.
        OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"),
                          tr("Kein Bild der Sequenz konnte gestapelt werden."), QString(), tr("Ok"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.exec();
    } else if (accumulator) {
        const size_t values = size_t(stackWidth) * size_t(stackHeight) * 3;
        MP_Buffer16 result = MP_Malloc16(values);
        // The integer division drops the remainder: 100, 101 and 101 sum to 302 and give 100. An
        // average of 16-bit values fits into 16 bits again.
        if (result) {
            for (size_t v = 0; v < values; ++v)
                result.get()[v] = uint16_t(accumulator.get()[v] / uint32_t(summed));
            // The folder the save dialog starts in is written out, for the record.
            const QString path = askSideImagePath(tr("gestapeltes Bild speichern"),
                                                  StackedImageName(firstPath, summed, kind), false, true);
            // The first frame's path goes in as the master, the source of the photo metadata.
            // savedPath is filled only after a successful write, so a cancelled or failed save
            // skips the question at the end.
            if (!path.isEmpty() && SaveImageFile(path, result.get(), 100, false, stackWidth, stackHeight, firstPath,
                                                 nullptr))
                savedPath = path;
        }
    }

    MP_UI_SetAlignQualityValues(quality);
    accumulator.reset();
    if (m_pOptionsWindow)
        m_pOptionsWindow->SetLuminanceRGBSliderValues(savedRed, savedGreen, savedBlue);
    // The engine's weights are restored even when there is no options window whose sliders could
    // be set.
    MP_UI_SetLuminanzConvRGB(savedRed, savedGreen, savedBlue);
    MP_UI_SetShowExecuteKernelOutput(savedKernelOutput);

    if (savedPath.isEmpty())
        return;
    OrvMessageBox question(this, QMessageBox::Question, tr("Gestapeltes Bild einladen"),
                           tr("Wollen Sie das gestapelte Ergebnisbild einladen?"), tr("Ja"), tr("Nein"));
    question.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    question.SetYesIsStandardButton();
    question.exec();
    // Loading comes last, when the buffers are released and the user's weights are back in place.
    if (question.YesClicked())
        loadImage(savedPath, true);
}

