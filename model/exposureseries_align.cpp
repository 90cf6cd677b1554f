// Bringing the exposures of a series into register with its master, the
// RAW development window's combination of alignment, latitude optimisation
// and deghosting, and how well a candidate picture fits a series.
//
// The alignment compares median-threshold bitmaps: the reference bitmap is
// built from a copy of the master picture brought to a middle brightness, so
// that the master itself is never written (a 16-bit power curve and its
// inverse lose levels). Exposures too dark or too bright to give a useful
// bitmap are brightened or darkened for the searches and brought back after.

#include "model/exposureseries.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclmanager.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_mtb.h"
#include "model/alignmentthreads.h"
#include "model/exposureseries_rules.h"
#include "model/modelprogress.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Progress category under which Align files its messages and progress values.
constexpr unsigned int kAlignCategory = 6;
const char *const kRule = "_____________________________________________________________";

QString Tr(const char *text) { return QCoreApplication::translate("CExposureSeries", text); }

// Deleter for buffers from Allocate. It calls std::free, so an EngineBuffer may hold only memory
// that free accepts and plain element types, since no destructors run.
struct SFreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using EngineBuffer = std::unique_ptr<T, SFreeDeleter>;

template <typename T> EngineBuffer<T> Allocate(size_t count)
{
    // A count of zero gives an empty pointer without calling the allocator. Callers test the
    // result for null, which covers both an empty picture and a failed allocation.
    return EngineBuffer<T>(count ? static_cast<T *>(MP_Malloc(count * sizeof(T))) : nullptr);
}

float FullLuminance(const uint16_t *picture, int width, int height)
{
    return MP_UI_GetAverageLuminance(picture, static_cast<float>(width), static_cast<float>(height));
}

// Re-exposes a picture with the exposure curve from p0 to p1 (source and
// destination may be the same).
void ReExpose(const uint16_t *source, uint16_t *destination, int width, int height, float p0, float p1)
{
    // Swapping p0 and p1 asks for the way back: Align darkens or brightens with (0.5, f) before
    // the searches and restores with (f, 0.5) afterwards.
    MP_Params p;
    MP_ClearParams(&p);
    p.p[0][0] = p0;
    p.p[1][0] = p1;
    OpenCLManager::getInstance()->executeKernel("MP_calcPixelReExposePicture", static_cast<unsigned>(width),
                                                static_cast<unsigned>(height), source, destination, 6, 6, &p, -1, 0.0f,
                                                0.0f, true, true);
}

// Puts the engine's timing-output switch back when the alignment leaves.
class CTimingOutputScope
{
public:
    // The constructor saves the switch before forcing it on, and the destructor restores the saved
    // value. This covers the early returns of Align as well as its normal end.
    CTimingOutputScope() : m_saved(MP_UI_GetShowExecuteKernelOutput()) { MP_UI_SetShowExecuteKernelOutput(1); }
    ~CTimingOutputScope() { MP_UI_SetShowExecuteKernelOutput(m_saved); }
    CTimingOutputScope(const CTimingOutputScope &) = delete;
    CTimingOutputScope &operator=(const CTimingOutputScope &) = delete;

private:
    int m_saved;
};

// The five search steps in the order they run in each pass.
struct SSearchStep
{
    EAlignmentType kind;
    const char *message;
    const char *timing;
    int improvementSlot; // 0 shift, 1 rotation, 2 zoom, 3 detail, 4 micro-detail
};
// The table order is the run order, while improvementSlot gives the position in the enabled and
// improvement arrays of Align. The two differ: rotation runs first but uses slot 1. Reordering
// rows is therefore possible without touching the slots.
const SSearchStep kSteps[5] = {
    {eALIGN_ROTATE, "Berechne Rotate-Bildausrichtung", "AlignRotate Gesamt", 1},
    {eALIGN_SCROLL, "Berechne Verschiebungs-Bildausrichtung", "AlignScroll Gesamt", 0},
    {eALIGN_ZOOM, "Berechne Zoom-Bildausrichtung", "AlignZoom Gesamt", 2},
    {eALIGN_DETAIL, "Berechne Detail-Bildausrichtung", "AlignDetail Gesamt", 3},
    {eALIGN_MICRODETAIL, "Berechne Mikrodetail-Bildausrichtung", "AlignMikro Gesamt", 4},
};

// The message of a search result, its type, and whether the code is known.
bool ResultText(int code, QString &text, unsigned int &type)
{
    switch (code) {
    case 0:
        text = Tr("wurde erfolgreich ausgerichtet");
        type = ModelProgress::kNormal;
        return true;
    case -5:
        text = Tr("erreichte keine Verbesserung");
        type = ModelProgress::kWarning;
        return true;
    case -4:
        text = Tr("benötigt keine Ausrichtung");
        type = ModelProgress::kWarning;
        return true;
    case -3:
        text = Tr("enthält zu wenig Information");
        type = ModelProgress::kWarning;
        return true;
    case -2:
        text = Tr("enthält einen Leerzeiger");
        type = ModelProgress::kError;
        return true;
    case -1:
        text = Tr("nicht genug freier Speicher verfügbar");
        type = ModelProgress::kError;
        return true;
    default:
        // For an unknown code text and type stay as the caller set them, and Align then posts no
        // message for that job.
        return false;
    }
}

// Takes what follows the last dot, so "a.b.tif" gives "tif". A name without a dot and one ending
// in a dot both give an empty string and so compare equal.
QString Extension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}
} // namespace

// ---------------------------------------------------------------------------
// Rules

float SeriesRules::AlignSliderValue(float fraction) { return fraction < 0.5f ? fraction * 0.6f + 0.2f : fraction; }

// Share of the progress bar for one kind of search over all passes. With three kinds including the
// shift it is 0.85 / 3, about 0.283; Align divides this further by the maximum number of passes.
float SeriesRules::AlignStepShare(int kinds, bool shift)
{
    // Keeps the division below away from zero when no kind is switched on.
    if (kinds <= 0)
        return 0.95f;
    return (shift ? 0.85f : 0.95f) / static_cast<float>(kinds);
}

// Gives the fewest and the most passes for AlignRunPass. A single-pass run is fixed at one.
SeriesRules::SPassLimits SeriesRules::AlignPassLimits(bool multiPass, int maxPasses)
{
    if (!multiPass)
        return {1, 1};
    // The maximum is raised to at least the minimum, so a configured limit of 1 still yields {2,
    // 2}.
    return {2, std::max(2, maxPasses)};
}

// Decides before a pass whether it takes place. Passes count from 1, so with limits {2, 5} passes
// 1 and 2 run unconditionally, passes 3 to 5 run only while the pass before gained more than
// minimumImprove, and pass 6 is refused.
bool SeriesRules::AlignRunPass(int pass, const SPassLimits &limits, float previousImprovement, float minimumImprove)
{
    const int done = pass - 1;
    if (done < limits.minimum)
        return true;
    return done < limits.maximum && previousImprovement > minimumImprove;
}

// Grows a crop rectangle until both sides measure at least 500 pixels, and returns the number of
// steps taken. A rectangle from 100 to 400 across, with enough height and room, reaches 0 to 500
// after 100 steps.
int SeriesRules::WidenCropRect(SCropRect &rect, int width, int height)
{
    int count = 0;
    // The step limit ends the loop for pictures smaller than 500 pixels on a side, where the
    // clamping below keeps the size from being reached. The result is then 1000 and the rectangle
    // stays within the picture.
    for (; count < 1000; ++count) {
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        if (w > 499 && h > 499)
            break;
        // Wide enough but too low: only the height grows. The other branch widens the rectangle
        // and also raises it when the height is short as well.
        if (w > 499) {
            --rect.top;
            ++rect.bottom;
        } else {
            --rect.left;
            ++rect.right;
            if (h <= 499) {
                --rect.top;
                ++rect.bottom;
            }
        }
        // Clamping after every step keeps the rectangle inside the picture. Once an edge touches
        // the border only the opposite edge still moves, so growth drops from two pixels a step to
        // one.
        rect.left = std::max(rect.left, 0);
        rect.top = std::max(rect.top, 0);
        rect.right = std::min(rect.right, width);
        rect.bottom = std::min(rect.bottom, height);
    }
    return count;
}

// Intersects the crop with the region one job reports as usable. Applied job after job, it leaves
// the area common to them: {0, 0, 1000, 800} with {10, 5, 990, 790} becomes {10, 5, 990, 790}.
void SeriesRules::NarrowCropRect(SCropRect &crop, const SCropRect &region, int width, int height)
{
    // std::clamp needs its lower bound not to exceed the upper one, so negative sizes are raised
    // to zero first.
    width = std::max(width, 0);
    height = std::max(height, 0);
    crop.left = std::clamp(std::max(crop.left, region.left), 0, width);
    crop.top = std::clamp(std::max(crop.top, region.top), 0, height);
    // Right and bottom are clamped against the left and top just computed, so these must come
    // first. Regions that do not overlap then give an empty rectangle instead of one with negative
    // width or height.
    crop.right = std::clamp(std::min(crop.right, region.right), crop.left, width);
    crop.bottom = std::clamp(std::min(crop.bottom, region.bottom), crop.top, height);
}

// Weighs how far a capture time lies outside the span lo to hi. Inside it the factor is 1; outside
// it falls linearly and reaches 0 at a distance of 1200. A time 300 after hi gives 0.75.
float SeriesRules::CaptureTimeFactor(int64_t t, int64_t lo, int64_t hi)
{
    double f = 1.0;
    if (t < lo)
        f = 1.0 - static_cast<double>(lo - t) / 1200.0;
    else if (t > hi)
        f = 1.0 - static_cast<double>(t - hi) / 1200.0;
    // Distances beyond 1200 would make the factor negative, and CalcCongruence takes its square
    // root.
    return static_cast<float>(std::max(0.0, f));
}

// ---------------------------------------------------------------------------

void CExposureSeries::AlignAndOptimizeFromDialog(CExposure *only, bool flag)
{
    CreateLuminanceRGBFromMaster();
    const SRawLoadSettings settings = RawLoadSettings();

    bool aligned = false;
    const bool anyKind = settings.alignmentDisplacement || settings.alignmentRotate || settings.alignmentZoom ||
                         settings.alignmentDetail || settings.alignmentMicroDetails;
    // The group switch alone is not enough: with no kind of search chosen the alignment is left
    // out and aligned stays false.
    if (settings.alignmentGroup && anyKind) {
        // The leading 2 holds the detail and micro-detail searches back until the second pass,
        // after the coarser searches have had a first run. Radius and accuracy go through
        // AlignSliderValue, which lifts the lower half of the slider: 0 becomes 0.2, 0.25 becomes
        // 0.35, and from 0.5 on the value is unchanged.
        Align(2, settings.alignmentDisplacement, settings.alignmentRotate, settings.alignmentZoom,
              settings.alignmentDetail, settings.alignmentMicroDetails,
              SeriesRules::AlignSliderValue(settings.alignmentSearchRadius),
              SeriesRules::AlignSliderValue(settings.alignmentAccuracy), settings.alignmentAutoCrop,
              settings.alignmentInterpolation, settings.alignmentGenetic, only, flag);
        aligned = true;
    }
    if (settings.optimizeGroup && settings.optimizeExposure)
        OptimizeLatitudeExpose();
    // Comes after both alignment and latitude optimisation, so that the synthetic exposures are
    // updated from their results.
    if (aligned || settings.optimizeGroup)
        UpdateSynthetics();
    // Skipped when a single exposure was asked for. It stands last so that the weights are
    // computed on the exposures as the steps above leave them.
    if (settings.deghostGroup && !only)
        CalcDeGhostWeights(settings.deghostSharpness);
}

// Aligns the loaded exposures to the master in passes. Each pass builds the reference bitmap, runs
// the enabled searches one after another with one job per exposure, gathers their results, and may
// crop the whole series to the common area. The gain of a pass decides whether another follows.
// Exposures re-exposed for the searches are restored after the loop, then previews are rebuilt.
// With only set, just that exposure is searched, though a crop still goes through the series'
// Resize.
void CExposureSeries::Align(int firstDetailPass, bool shift, bool rotate, bool zoom, bool detail, bool microDetail,
                            float radius, float quality, bool autoCrop, int interpolation, bool multiPass,
                            CExposure *only, bool)
{
    ModelProgress::OpenCategory(kAlignCategory, false);
    ModelProgress::SetTitle(QCoreApplication::translate("ProgressWindowTitle", "Bildausrichtung"));
    // A negative setting would turn into a huge number in the unsigned conversion, hence the lower
    // bound.
    MP_UI_SetAlignQualityValues(static_cast<unsigned>(std::max(0, RawLoadSettings().alignmentQuality)));
    CTimingOutputScope timingOutput;
    MP_UI_CalcZoomTable(interpolation);
    std::printf("%s\nAlignment -> Radius: %f Quality: %f\n", kRule, static_cast<double>(radius),
                static_cast<double>(quality));
    ModelProgress::AddMessage(kAlignCategory, Tr("Berechne Bildausrichtung"), ModelProgress::kNormal);
    ModelProgress::AddProgress(kAlignCategory, 0.0f);
    const double fullStart = MP_UI_GetActualTime();

    // If several exposures carry the master flag, the last one in the list is taken.
    CExposure *master = nullptr;
    for (CExposure *e : m_vecExposures)
        if (e->m_bMaster)
            master = e;
    // The order must match improvementSlot in kSteps, since the same index reads both this array
    // and improvement.
    const bool enabled[5] = {shift, rotate, zoom, detail, microDetail};
    const int kinds = static_cast<int>(std::count(enabled, enabled + 5, true));
    const float stepShare = SeriesRules::AlignStepShare(kinds, shift);
    MP_ClearBuffer();
    CreateLuminanceRGBFromMaster();

    // Working size, read again from the series after each crop. The lambda buildReference captures
    // both by reference and so follows the change.
    int w = m_iWidth;
    int h = m_iHeight;
    if (!master || !master->m_pusBuffer || master->m_iWidth != w || master->m_iHeight != h || w <= 0 || h <= 0)
        return;

    // The exposures to align: loaded ones of the series' size, not the master.
    const int count = static_cast<int>(m_vecExposures.size());
    // Indexed like m_vecExposures, as are factor, excluded and alignedInPass below. The exposure
    // list must keep its order and length until the pictures have been restored.
    std::vector<bool> toAlign(static_cast<size_t>(count), false);
    int alignCount = 0;
    for (int i = 0; i < count; ++i) {
        const CExposure *e = m_vecExposures[i];
        // Synthetic exposures need no search because they are derived again from the master at the
        // end. The flag test besides the pointer test also keeps out any further exposure marked
        // as master.
        if (e->m_bSynthetic || e == master || e->m_bMaster || (only && e != only))
            continue;
        if (!e->m_pusBuffer || e->m_iWidth != w || e->m_iHeight != h)
            continue;
        toAlign[static_cast<size_t>(i)] = true;
        ++alignCount;
    }
    std::printf("%d Pictures found for alignment\n", alignCount);
    if (kinds == 0 || alignCount == 0) {
        ModelProgress::AddProgress(kAlignCategory, 1.0f);
        return;
    }

    // The reference: a copy of the master at a middle brightness, its bitmap
    // and a second bitmap for the smoothing.
    const size_t pixels = PixelCount(w, h);
    // Three 16-bit channels per pixel. The buffers keep this first size for all passes; a crop
    // only uses less of them.
    EngineBuffer<uint16_t> reference = Allocate<uint16_t>(pixels * 3);
    EngineBuffer<uint8_t> referenceBitmap = Allocate<uint8_t>(pixels);
    EngineBuffer<uint8_t> secondBitmap = Allocate<uint8_t>(pixels);
    // A missing second bitmap is tolerated: the smoothing is then skipped. Without the other two
    // no search is possible.
    if (!reference || !referenceBitmap) {
        ModelProgress::AddProgress(kAlignCategory, 1.0f);
        return;
    }
    auto buildReference = [&]() {
        // The end point mirrors the master's brightness: a dark master with luminance 0.2 is
        // exposed from 0.5 to 0.8, a bright one with 0.9 from 0.5 to about 0.1.
        const float l = FullLuminance(master->m_pusBuffer, w, h);
        ReExpose(master->m_pusBuffer, reference.get(), w, h, 0.5f, 1.0f - l);
    };
    buildReference();

    // Exposures too dark or too bright for a useful bitmap are brought
    // toward the middle for the searches.
    std::vector<float> factor(static_cast<size_t>(count), -1.0f);
    bool reExposed = false;
    double start = MP_UI_GetActualTime();
    for (int i = 0; i < count; ++i) {
        if (!toAlign[static_cast<size_t>(i)])
            continue;
        CExposure *e = m_vecExposures[i];
        const float l = FullLuminance(e->m_pusBuffer, w, h);
        // Only pictures outside this range are changed, since the trip there and back costs 16-bit
        // levels.
        if (l > 0.02f && l < 0.98f)
            continue;
        // Luminance 0.01 gives 0.9801, a strong brightening; 0.99 gives 0.0001, a strong
        // darkening.
        const float f = (1.0f - l) * (1.0f - l);
        // This overwrites the exposure's own pixels. From here on the function must not return
        // before the restoring loop after the passes, or the picture would stay altered; failures
        // inside the passes therefore leave by break.
        ReExpose(e->m_pusBuffer, e->m_pusBuffer, w, h, 0.5f, f);
        factor[static_cast<size_t>(i)] = f;
        reExposed = true;
        ModelProgress::AddMessage(kAlignCategory, e->m_sFileName + QLatin1Char(' ') + Tr("wird temporär umbelichtet"),
                                  ModelProgress::kNormal);
        std::printf("Umbelichtung von %f auf %f\n", static_cast<double>(l), static_cast<double>(f));
    }
    std::printf("%11.4f ms Umbelichtung\n", MP_UI_CalcTimeDifference(start));

    MP_UI_SetAlignMultiPassMode(multiPass ? 1 : 0);
    const SeriesRules::SPassLimits limits = SeriesRules::AlignPassLimits(multiPass, MP_align_mulitpass_maxpasses);

    // Lasts over all passes: an exposure entered here is searched no more. alignedInPass is
    // cleared at the start of each pass.
    std::vector<bool> excluded(static_cast<size_t>(count), false);
    std::vector<bool> alignedInPass(static_cast<size_t>(count), false);
    std::printf("Using up to %d threads at 32BIT\n",
                MP_UI_getPossibleThreadsFromMemorySize(static_cast<unsigned>(w), static_cast<unsigned>(h), 8));
    // Working memory for the jobs, eight bytes per pixel, at most 32 buffers. They are handed out
    // in turn, so with more exposures the 33rd job gets the first buffer again.
    std::vector<EngineBuffer<unsigned char>> scratch;
    for (int i = 0; i < std::min(alignCount, 32); ++i)
        scratch.push_back(Allocate<unsigned char>(pixels * 8));

    // Progress is planned for the maximum number of passes. When the passes end sooner or steps
    // are skipped, the final AddProgress fills the rest.
    const float passStepShare = stepShare / static_cast<float>(limits.maximum);
    const float passCropShare = 0.1f / static_cast<float>(limits.maximum);
    // Start values for the test before the first pass. That pass runs whatever they are, since the
    // minimum is at least one, and each slot is overwritten during it.
    float improvement[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float overall = 0.0f;
    float progress = 0.0f;
    // Once a detail search has brought no success for any exposure it is dropped for the remaining
    // passes. Micro-detail has its own flag, so one can fail while the other goes on.
    bool detailFailed = false;
    bool microFailed = false;

    for (int pass = 1;; ++pass) {
        // Must be summed before the steps run, because they replace the values of the pass before.
        const float previous = improvement[0] + improvement[1] + improvement[2] + improvement[3] + improvement[4];
        if (!SeriesRules::AlignRunPass(pass, limits, previous, MP_align_multipass_minimumimprove))
            break;

        // Built anew in each pass, since a crop at the end of the previous one replaces both the
        // reference picture and its size.
        MP_convertToMTB(reference.get(), referenceBitmap.get(), w, h, nullptr, nullptr, nullptr);
        if (secondBitmap)
            MP_smoothMTB(2, w, h, referenceBitmap.get(), secondBitmap.get());
        std::fill(alignedInPass.begin(), alignedInPass.end(), false);
        // Starts as the full picture in each pass and is narrowed by the rotation, shift and zoom
        // results, so it holds the area they have in common.
        SeriesRules::SCropRect crop{0, 0, w, h};

        for (const SSearchStep &step : kSteps) {
            float &stepImprovement = improvement[step.improvementSlot];
            bool runs = enabled[step.improvementSlot];
            if (step.kind == eALIGN_DETAIL)
                runs = runs && pass >= firstDetailPass && !detailFailed;
            if (step.kind == eALIGN_MICRODETAIL)
                runs = runs && pass >= firstDetailPass && !microFailed;
            if (!runs) {
                // A skipped step must report no gain; otherwise its start value or an old result
                // would count in the sum and keep further passes going.
                stepImprovement = 0.0f;
                continue;
            }
            start = MP_UI_GetActualTime();
            ModelProgress::AddMessage(kAlignCategory, Tr(step.message), ModelProgress::kNormal);
            CAlignmentScheduler scheduler;
            size_t nextScratch = 0;
            for (int i = 0; i < count; ++i) {
                if (!toAlign[static_cast<size_t>(i)] || excluded[static_cast<size_t>(i)])
                    continue;
                CAlignmentThread *job = scheduler.Enqueue(step.kind);
                // Without a job the exposure merely misses this step. It stays eligible for the
                // next one.
                if (!job)
                    continue;
                CExposure *e = m_vecExposures[i];
                job->m_pExposure = e;
                job->m_pSource = master->m_pusBuffer;
                job->m_pDestination = e->m_pusBuffer;
                job->m_iWidth = w;
                job->m_iHeight = h;
                job->m_pReferenceBitmap = referenceBitmap.get();
                // Ties the result back to its exposure, as the job list omits skipped exposures
                // and its positions differ from theirs.
                job->m_iIndex = i;
                job->m_iInterpolation = interpolation;
                job->m_iStep = pass;
                job->m_pBuffer = scratch.empty() ? nullptr : scratch[nextScratch++ % scratch.size()].get();
                // Micro-detail jobs keep whatever quality and radius the job object starts with.
                if (step.kind != eALIGN_MICRODETAIL) {
                    job->m_fQuality = quality;
                    job->m_fRadius = radius;
                }
                if (step.kind == eALIGN_ROTATE || step.kind == eALIGN_ZOOM || step.kind == eALIGN_DETAIL)
                    job->m_fThreshold = 0.9f;
                if (step.kind == eALIGN_DETAIL)
                    job->m_iCellSize = 64;
            }
            // The results are read straight afterwards, and the next step is queued only then, so
            // each search builds on the finished one before it.
            scheduler.Process();

            float sum = 0.0f;
            bool anySuccess = false;
            const bool narrowsCrop =
                step.kind == eALIGN_ROTATE || step.kind == eALIGN_SCROLL || step.kind == eALIGN_ZOOM;
            for (const CAlignmentThread *job : scheduler.m_vecThreads) {
                const int i = job->m_iIndex;
                if (i < 0 || i >= count)
                    continue;
                const CExposure *e = m_vecExposures[i];
                QString text;
                unsigned int type = ModelProgress::kNormal;
                if (ResultText(job->m_iResult, text, type)) {
                    ModelProgress::AddMessage(kAlignCategory, e->m_sFileName + QLatin1Char(' ') + text, type);
                    ModelProgress::AddProgress(kAlignCategory, progress);
                }
                // Only success adds to the gain. Too little information (-3) bars the exposure
                // from all later steps and passes, while no improvement (-5) or no need (-4)
                // leaves it in the running.
                if (job->m_iResult == 0) {
                    alignedInPass[static_cast<size_t>(i)] = true;
                    anySuccess = true;
                    sum += job->m_fCongruenceAfter - job->m_fCongruenceBefore;
                } else if (job->m_iResult == -3) {
                    excluded[static_cast<size_t>(i)] = true;
                }
                std::printf("%d to Master - from %f to %f\n", i, static_cast<double>(job->m_fCongruenceBefore),
                            static_cast<double>(job->m_fCongruenceAfter));
                if (narrowsCrop)
                    SeriesRules::NarrowCropRect(crop, {job->m_iX0, job->m_iY0, job->m_iX1, job->m_iY1}, w, h);
            }
            if (step.kind == eALIGN_DETAIL && !anySuccess)
                detailFailed = true;
            if (step.kind == eALIGN_MICRODETAIL && !anySuccess)
                microFailed = true;
            // Averaged over all exposures first selected, not just the successful ones. With four
            // exposures of which one gains 0.04, the step counts 0.01, so the gain fades as fewer
            // pictures improve.
            stepImprovement = sum / static_cast<float>(alignCount);
            progress += passStepShare;
            std::printf("%11.4f ms %s\n", MP_UI_CalcTimeDifference(start), step.timing);
        }

        // With this switch on, an exposure that no step aligned in this pass drops out of the
        // following ones. Success in a single step is enough to stay.
        if (MP_align_skip_on_no_change == 1)
            for (int i = 0; i < count; ++i)
                if (!alignedInPass[static_cast<size_t>(i)])
                    excluded[static_cast<size_t>(i)] = true;

        if (autoCrop && (crop.left > 0 || crop.top > 0 || crop.right < w || crop.bottom < h)) {
            start = MP_UI_GetActualTime();
            ModelProgress::AddMessage(kAlignCategory, Tr("Unnötige Bereiche werden entfernt"), ModelProgress::kNormal);
            std::printf("Cropping Images\nOld size: %d x %d\nPlanned Size: %d x %d\n", w, h, crop.right - crop.left,
                        crop.bottom - crop.top);
            // Widened before the resize so that strongly shifted pictures do not shrink the series
            // to a sliver; the larger rectangle may then include border areas the searches had
            // ruled out.
            const int widenings = SeriesRules::WidenCropRect(crop, w, h);
            std::printf("Count: %d Cropped Size: %d x %d\n", widenings, crop.right - crop.left, crop.bottom - crop.top);
            const int resized = Resize(crop.left, crop.top, crop.right, crop.bottom, false);
            // The size is taken from the series rather than from the rectangle, as Resize decides
            // what it finally is.
            w = m_iWidth;
            h = m_iHeight;
            std::printf("New size: %d x %d\n", w, h);
            // The last test guards the reference, bitmap and scratch buffers, which were allocated
            // for the first pixel count. On any failure the passes end, but restoring and previews
            // still follow.
            if (resized != 0 || !master->m_pusBuffer || master->m_iWidth != w || master->m_iHeight != h ||
                PixelCount(w, h) > pixels) {
                std::printf("%11.4f ms Alignment Rescale\n", MP_UI_CalcTimeDifference(start));
                break;
            }
            // An exposure the crop did not bring to the new size takes no
            // further part (it is still brought back below).
            for (int i = 0; i < count; ++i) {
                const CExposure *e = m_vecExposures[i];
                if (toAlign[static_cast<size_t>(i)] && (!e->m_pusBuffer || e->m_iWidth != w || e->m_iHeight != h))
                    toAlign[static_cast<size_t>(i)] = false;
            }
            // The old reference has the size before the crop. Its bitmap follows at the start of
            // the next pass.
            buildReference();
            progress += passCropShare;
            std::printf("%11.4f ms Alignment Rescale\n", MP_UI_CalcTimeDifference(start));
        }

        std::printf("Alignment Pass %d - avg.Improvement S:%6.4f R:%6.4f Z:%6.4f D:%6.4f M:%6.4f\n", pass,
                    static_cast<double>(improvement[0]), static_cast<double>(improvement[1]),
                    static_cast<double>(improvement[2]), static_cast<double>(improvement[3]),
                    static_cast<double>(improvement[4]));
        overall += improvement[0] + improvement[1] + improvement[2] + improvement[3] + improvement[4];
    }

    std::printf("Overall Improvement: %7.5f\n", static_cast<double>(overall));
    // Releases the search memory before the restoring and preview work begins.
    scratch.clear();
    if (reExposed) {
        start = MP_UI_GetActualTime();
        for (int i = 0; i < count; ++i) {
            const float f = factor[static_cast<size_t>(i)];
            CExposure *e = m_vecExposures[i];
            // Uses the exposure's own size, because one that a crop did not bring to the new size
            // still has to be restored.
            if (f >= 0.0f && e->m_pusBuffer)
                ReExpose(e->m_pusBuffer, e->m_pusBuffer, e->m_iWidth, e->m_iHeight, f, 0.5f);
        }
        std::printf("%11.4f ms Zurückbelichtung\n", MP_UI_CalcTimeDifference(start));
    }
    std::printf("%11.4f ms Alignment Full\n", MP_UI_CalcTimeDifference(fullStart));

    // Previews follow the aligned pictures; synthetic exposures are derived
    // again from the master.
    ModelProgress::AddMessage(kAlignCategory, Tr("Erstelle Preview Belichtungsreihe"), ModelProgress::kNormal);
    start = MP_UI_GetActualTime();
    {
        CAlignmentScheduler scheduler;
        for (CExposure *e : m_vecExposures) {
            // The synthetic picture must be refreshed before its preview job is queued. One that
            // differs in size from the master keeps its pixels, yet its preview is still rebuilt.
            if (e->m_bSynthetic && e->m_pusBuffer && e->m_iWidth == master->m_iWidth &&
                e->m_iHeight == master->m_iHeight)
                ReExpose(master->m_pusBuffer, e->m_pusBuffer, e->m_iWidth, e->m_iHeight, 0.5f, e->m_fExposureValue);
            CAlignmentThread *job = scheduler.Enqueue(eBUILD_PREVIEW);
            if (job)
                job->m_pExposure = e;
        }
        scheduler.Process();
    }
    std::printf("%11.4f ms build Preview exposure\n", MP_UI_CalcTimeDifference(start));
    ModelProgress::AddProgress(kAlignCategory, 1.0f);
}

// ---------------------------------------------------------------------------

float CExposureSeries::CalcCongruence(CExposure *candidate)
{
    // Rates how well a picture fits the series, with 0 for no fit. The cheap tests on size, file
    // type and preview come before any bitmap is built; what remains is the mean bitmap congruence
    // scaled by the capture time.
    if (!candidate || m_vecExposures.isEmpty())
        return 0.0f;
    if (candidate->m_iWidth != m_iWidth || candidate->m_iHeight != m_iHeight)
        return 0.0f;
    // The comparison is case-sensitive and looks at the first exposure only, which stands for the
    // whole series.
    if (Extension(candidate->m_sFileName) != Extension(m_vecExposures.first()->m_sFileName))
        return 0.0f;

    const int count = static_cast<int>(m_vecExposures.size());
    float timeFactor = 1.0f;
    // Negative times are treated as not available. Without a usable time, or with two exposures or
    // fewer, the factor stays 1 and the picture content alone decides.
    if (candidate->m_iDateTime >= 0 && count > 2) {
        int64_t lo = std::numeric_limits<int64_t>::max();
        int64_t hi = std::numeric_limits<int64_t>::min();
        for (const CExposure *e : m_vecExposures)
            if (e->m_iDateTime >= 0) {
                lo = std::min(lo, e->m_iDateTime);
                hi = std::max(hi, e->m_iDateTime);
            }
        // If no exposure has a time, lo keeps the largest and hi the smallest value, so this test
        // fails and the factor stays at 1.
        if (lo <= hi)
            timeFactor = SeriesRules::CaptureTimeFactor(candidate->m_iDateTime, lo, hi);
    }

    const int pw = m_iPreviewWidth;
    const int ph = m_iPreviewHeight;
    const size_t pixels = PixelCount(pw, ph);
    // The comparison runs on previews of equal size, as the bitmaps are matched pixel by pixel.
    if (pixels == 0 || !candidate->m_pusPreviewBuffer || candidate->m_iPreviewWidth != pw ||
        candidate->m_iPreviewHeight != ph)
        return 0.0f;
    EngineBuffer<uint8_t> reference = Allocate<uint8_t>(pixels);
    EngineBuffer<uint8_t> bitmap = Allocate<uint8_t>(pixels);
    EngineBuffer<uint8_t> scratch = Allocate<uint8_t>(pixels);
    if (!reference || !bitmap || !scratch)
        return 0.0f;
    // Here the candidate supplies the reference bitmap, built once and then compared with one
    // series preview after another.
    MP_convertToMTB(candidate->m_pusPreviewBuffer, reference.get(), pw, ph, nullptr, nullptr, nullptr);
    MP_smoothMTB(2, pw, ph, reference.get(), scratch.get());

    // Limits the work on long series: up to 39 exposures are all visited, while 100 give a stride
    // of 5 and 20 comparisons.
    const int stride = std::max(1, count / 20);
    float sum = 0.0f;
    for (int i = 0; i < count; i += stride) {
        const CExposure *e = m_vecExposures[i];
        if (e->m_pusPreviewBuffer && e->m_iPreviewWidth == pw && e->m_iPreviewHeight == ph)
            sum += MP_UI_CalcImageCongruenceConstantSrc(reference.get(), scratch.get(), bitmap.get(),
                                                        e->m_pusPreviewBuffer, pw, ph);
    }
    const float average = sum / static_cast<float>(count / stride);
    // The square root softens the time penalty: a factor of 0.25 halves the result instead of
    // quartering it, while 0 still rules the picture out.
    return std::sqrt(timeFactor) * average;
}
