// The series' merge into its working picture, the global weights of its
// exposures, their deghost weights and the spreading of their exposures
// over the brightness range.
//
// The merge of a series of one loaded image takes the master picture as the
// result: the full-size result is a plain copy, the preview result is a
// lightly sharpened copy so that the reduced picture does not look soft.

#include "model/exposureseries.h"

#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclmanager.h"
#include "engine/series/MP_calc_merge.h"
#include "engine/series/MP_calc_mtb.h"
#include "engine/series/MP_calc_deghost.h"
#include "engine/series/MP_hdrdata.h"
#include "model/alignmentthreads.h"
#include "model/exposureseries_rules.h"
#include "model/modelprogress.h"
#include "model/serieshost.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Each of the three long operations below opens its own category before it reports into it, so
// their progress values, which run from 0 to 1, do not mix.
constexpr unsigned int kMergeCategory = 3;
constexpr unsigned int kOptimizeCategory = 7;
constexpr unsigned int kDeGhostCategory = 8;
const char *const kRule = "_____________________________________________________________";

// The literal is the lookup key as well as the fallback text: changing a German string here also
// detaches it from its translation. The window titles use a context of their own, so a text moved
// from TitleTr to Tr is looked up elsewhere.
QString Tr(const char *text) { return QCoreApplication::translate("CExposureSeries", text); }
QString TitleTr(const char *text) { return QCoreApplication::translate("ProgressWindowTitle", text); }

// Sends the line of text and the bar's position together. Steps that only move the bar call
// AddProgress directly.
void Message(unsigned int category, const QString &text, float progress)
{
    ModelProgress::AddMessage(category, text, ModelProgress::kNormal);
    ModelProgress::AddProgress(category, progress);
}

bool TimingOn() { return MP_UI_GetShowExecuteKernelOutput() != 0; }

// Time of the previous merge pass, for the "since last HDR" line.
std::atomic<double> s_lastMergePass{0.0};

// Puts the options' preview-buffer flag back when the merge leaves, on
// every path.
class CPreviewFlagRestore
{
public:
    // Has to be constructed before the pass loop writes to the option, since the value found here
    // is what the destructor puts back and what Saved() reports.
    CPreviewFlagRestore() : m_saved(COptions::getInstance()->m_bUsePreviewBuffers) {}
    ~CPreviewFlagRestore() { COptions::getInstance()->m_bUsePreviewBuffers = m_saved; }
    // A copy would write the saved flag back a second time, at the moment the copy dies.
    CPreviewFlagRestore(const CPreviewFlagRestore &) = delete;
    CPreviewFlagRestore &operator=(const CPreviewFlagRestore &) = delete;
    bool Saved() const { return m_saved; }

private:
    bool m_saved;
};

// Puts the engine's panorama and calculating modes back when the merge
// leaves.
class CMergeModesRestore
{
public:
    // Reads the panorama mode on construction, so the object must exist before HDR() switches the
    // mode to 1.
    CMergeModesRestore() : m_panorama(MP_UI_GetPanoramaMode()) {}
    ~CMergeModesRestore()
    {
        MP_UI_SetPanoramaMode(m_panorama);
        // The calculating mode is cleared only if this object set it. A merge that leaves early
        // because nothing changed does not touch the mode.
        if (m_calculating)
            MP_UI_SetIsCalculatingMode(0);
    }
    CMergeModesRestore(const CMergeModesRestore &) = delete;
    CMergeModesRestore &operator=(const CMergeModesRestore &) = delete;
    void Calculating()
    {
        MP_UI_SetIsCalculatingMode(1);
        m_calculating = true;
    }

private:
    int m_panorama;
    bool m_calculating = false;
};

// Engine buffers of bytes that free themselves.
struct SFreeDeleter
{
    // Buffers from MP_Malloc end here, so what that function hands out must be memory that
    // std::free can release.
    void operator()(void *p) const { std::free(p); }
};
using ByteBuffer = std::unique_ptr<uint8_t, SFreeDeleter>;

ByteBuffer AllocateBytes(size_t bytes)
{
    // A size of zero gives a null pointer without calling the allocator. Callers therefore need
    // one null test for both an empty picture and a failed allocation.
    return ByteBuffer(bytes ? static_cast<uint8_t *>(MP_Malloc(bytes)) : nullptr);
}

// The pass's picture, automatic and manual map of an exposure.
uint16_t *PassPicture(const CExposure *e, bool preview) { return preview ? e->m_pusPreviewBuffer : e->m_pusBuffer; }
uint16_t *PassAWeight(const CExposure *e, bool preview) { return preview ? e->m_pusAWeightPreview : e->m_pusAWeight; }
int16_t *PassMWeight(const CExposure *e, bool preview) { return preview ? e->m_pusMWeightPreview : e->m_pusMWeight; }
// Compares the size recorded for the pass's own picture. Buffers are walked with the series' size,
// so a picture of another size must be refused before its pointer is used.
bool PassSizeIs(const CExposure *e, bool preview, int width, int height)
{
    return preview ? (e->m_iPreviewWidth == width && e->m_iPreviewHeight == height)
                   : (e->m_iWidth == width && e->m_iHeight == height);
}

// The sharpening of the preview result: strength 0.4, fading out in the
// deepest shadows and the brightest highlights, plain blend.
void SetPreviewSharpening(MP_Params &p)
{
    static const float kCurve[6][2] = {{0.0f, 0.0f}, {0.2f, 0.8f}, {0.4f, 1.0f},
                                       {0.6f, 1.0f}, {0.8f, 0.8f}, {1.0f, 0.0f}};
    // Only p and geometry_needed are written. The scaling factor, loop step and luminance factors
    // that HDR() filled in before the call stay as they are.
    p.p[0][0] = 0.4f;
    // The points lie flat in p[1] as position and value in turn: point 1 goes to slots 2 and 3 as
    // 0.2 and 0.8, and point 5 to slots 10 and 11 as 1.0 and 0.0.
    for (int i = 0; i < 6; ++i) {
        p.p[1][2 * i] = kCurve[i][0];
        p.p[1][2 * i + 1] = kCurve[i][1];
    }
    p.p[2][0] = 0.0f;   // layer method
    p.p[2][1] = 100.0f; // opacity
    p.geometry_needed = 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Rules

std::vector<SeriesRules::SRowBand> SeriesRules::HeatMapBands(int height)
{
    // Splits the rows into neighbouring bands by rounding the running end down, not the band
    // height, so rounding errors do not add up. With height 100 the ends are 3, 6, 9, 12, 15 and
    // so on, and the 32nd end is exactly 100.
    std::vector<SRowBand> bands;
    bands.reserve(kHeatMapJobs);
    int end = 0;
    for (int i = 1; i <= kHeatMapJobs; ++i) {
        // Each band starts where the last one ended, so no row is skipped or done twice. Below 32
        // rows some bands are empty: with height 10 the first is {0, 0}, so a job must accept
        // first equal to end.
        const int first = end;
        end = std::min(height, static_cast<int>(static_cast<double>(i) * height * 0.03125));
        bands.push_back({first, end});
    }
    return bands;
}

float SeriesRules::LuminanceWeight(float luminance, float *raw)
{
    // The weight peaks at 1 for a luminance of 0.4 and falls steeply at first because of the root:
    // 0.5 gives about 0.68, and both 0 and 0.8 give about 0.37.
    const float w = 1.0f - std::sqrt(std::fabs(0.4f - luminance));
    // The unclamped value is for the log line. For luminances from 0 to 1 it equals the result, as
    // the lowest weight there is about 0.23; the clamp acts only further out.
    if (raw)
        *raw = w;
    return std::clamp(w, 0.0f, 1.0f);
}

// Distance from mid-grey, scaled so that 0.5 gives 0 and both black and white give 1.
float SeriesRules::LuminanceDistance(float luminance) { return 2.0f * std::fabs(0.5f - luminance); }

float SeriesRules::LuminanceCongruenceWeight(float congruence, float distance)
{
    // Squaring punishes a poor match, and the distance then keeps between half and all of that. A
    // congruence of 0.8 with a distance of 0.0625 gives 0.64 * (0.5 + 0.5 * 0.5) = 0.48. The
    // distance must not be negative, or the root is not a number.
    return congruence * congruence * (0.5f + 0.5f * std::pow(distance, 0.25f));
}

SeriesRules::SLatitudeRange SeriesRules::LatitudeRange(float lo, float hi)
{
    // Exposures closer together than 0.1 leave hardly any room to spread, so the ends are pushed
    // apart: for values between 0 and 1 the first power darkens and the second brightens. 0.45 and
    // 0.50 become about 0.26 and 0.66.
    if (hi - lo < 0.1f)
        return {std::pow(lo, 1.6666666f), std::pow(hi, 0.6f), true};
    return {lo, hi, false};
}

float SeriesRules::LatitudeTarget(const SLatitudeRange &range, int j, int k, float exponent)
{
    // Step j of k runs from 0 to 1, and the guard avoids dividing by zero for a single exposure.
    // With a range of 0.2 to 0.8, k = 3 and exponent 2, the targets are 0.2, 0.35 and 0.8;
    // exponent 1 would put the middle one at 0.5.
    const float share = k > 1 ? static_cast<float>(j) / static_cast<float>(k - 1) : 0.0f;
    return range.lo + (range.hi - range.lo) * std::pow(share, exponent);
}

// ---------------------------------------------------------------------------
// Merge

bool CExposureSeries::HDR(bool force, bool)
{
    // Stands first so that its destructor runs on each return below, after the preview flag has
    // been restored, as locals are destroyed in reverse order.
    CMergeModesRestore modes;
    if (MP_UI_GetPainterPanoramaMode() == 1)
        MP_UI_SetPanoramaMode(1);

    // With force set, HasStateChanged() is not called at all. This test comes before Calculating()
    // and MergeStarted(), so an unneeded merge leaves without the host or the calculating mode
    // noticing.
    if (!force && !HasStateChanged(true))
        return false;

    modes.Calculating();
    MP_UI_SetIntegralHDRMultiplier(0.0f);
    MP_UI_SetIntegralHDRFusionMetric(0);
    ISeriesHost *host = SeriesHost::Installed();
    if (host)
        host->MergeStarted();

    const double start = MP_UI_GetActualTime();
    ModelProgress::OpenCategory(kMergeCategory, false);
    ModelProgress::SetTitle(TitleTr("Bildvorbereitung"));
    if (host)
        host->FitToScreenOnFirstCalculation();

    MP_Pre_calcPixelMWtable(RawLoadSettings().deghostIntensity);

    COptions *options = COptions::getInstance();
    CPreviewFlagRestore flag;
    // Pass 0 is the preview and pass 1 the full size. With the preview flag set only pass 0 runs;
    // without it both run, or pass 1 alone when m_bFullSizeMergeOnly is set.
    const int passes = flag.Saved() ? 1 : 2;
    const int firstPass = !flag.Saved() && m_bFullSizeMergeOnly ? 1 : 0;
    for (int pass = firstPass; pass < passes; ++pass) {
        const bool preview = pass == 0;
        // The messages for the user are tied to the last pass, so a merge of two passes announces
        // its steps once.
        const bool last = pass == passes - 1;
        options->m_bUsePreviewBuffers = preview;
        auto timing = [](const char *what, double ms) {
            if (TimingOn())
                std::printf("%11.4f ms %s\n", ms, what);
        };

        if (last)
            Message(kMergeCategory, Tr("Berechne HDR-Bild"), 0.0f);
        const double now = MP_UI_GetActualTime();
        if (TimingOn()) {
            std::printf("%s\n", kRule);
            std::printf("%11.4f ms Time since last HDR - MP_buffer_size: %zu\n", now - s_lastMergePass.load(),
                        MP_buffer_size);
        }
        // Stored per pass, not per merge: in a merge of two passes the second line shows the time
        // since the preview pass began. The very first line counts from the clock's zero.
        s_lastMergePass.store(now);

        // Synthetic exposures follow the pass size.
        if (m_pMaster)
            for (CExposure *e : m_vecExposures)
                if (e->m_bSynthetic && e->m_bSyntheticFromPreview != preview)
                    e->Synthetic(m_pMaster, e->m_fExposureValue);

        MP_HDR_DATA data;
        // The zeroing is needed by the loop below, which takes a null exposure[0] to mean that the
        // slot is still free.
        std::memset(&data, 0, sizeof data);
        MP_Params params;
        MP_ClearParams(&params);
        data.width = preview ? m_iPreviewWidth : m_iWidth;
        data.height = preview ? m_iPreviewHeight : m_iHeight;
        data.previewscalingfactor = preview ? MP_UI_GetPreviewScalingFactor() : 1.0f;

        // The record's exposure slot takes the first active exposure; the
        // picture merged is the last active master's.
        int active = 0;
        for (CExposure *e : m_vecExposures) {
            if (!e->m_bActive)
                continue;
            ++active;
            // The three pointers are taken from the same exposure. If its picture for this pass is
            // null the slot still counts as free, and the next active exposure overwrites all
            // three.
            if (!data.exposure[0]) {
                data.exposure[0] = PassPicture(e, preview);
                data.aweight[0] = PassAWeight(e, preview);
                data.mweight[0] = PassMWeight(e, preview);
            }
        }
        const CExposure *source = nullptr;
        // There is no break in these searches, so the last match wins. They go from the strictest
        // rule to the loosest.
        for (CExposure *e : m_vecExposures)
            if (e->m_bActive && e->m_bMaster)
                source = e;
        // Without an active master, an active exposure with an average luminance below 0.5 stands
        // in.
        if (!source) {
            for (CExposure *e : m_vecExposures)
                if (e->m_bActive && e->m_fAvgLuminance < 0.5f)
                    source = e;
        }
        // If no active exposure is that dark, the middle one is taken. The index moves on only for
        // active exposures, because the && stops before index++ for the others: with four active
        // it picks the third, with three the second.
        if (!source && active > 0) {
            int index = 0;
            for (CExposure *e : m_vecExposures)
                if (e->m_bActive && index++ == active / 2)
                    source = e;
        }
        // Without a picture of the pass size there is nothing to merge; the
        // result stays as it is.
        if (!source || !PassPicture(source, preview) || !PassSizeIs(source, preview, data.width, data.height) ||
            data.width <= 0 || data.height <= 0)
            return false;
        // A borrowed pointer: the picture still belongs to the exposure and is only read as the
        // source of the copy below.
        data.master = PassPicture(source, preview);

        // Result buffers: both when the series has none, else the one the
        // pass needs (the full-size one may have been given up for memory).
        const bool none = !m_pusBuffer && !m_pusPreviewBuffer;
        // A reference to the member pointer, so that the allocation below lands in the series
        // itself and the next merge finds the buffer again.
        uint16_t *&target = preview ? m_pusPreviewBuffer : m_pusBuffer;
        if (none || !target) {
            uint16_t *&other = preview ? m_pusBuffer : m_pusPreviewBuffer;
            const size_t otherPixels = preview ? PixelCount(m_iWidth, m_iHeight)
                                               : PixelCount(m_iPreviewWidth, m_iPreviewHeight);
            // A buffer that exists is reused with the size it was made with; no size is compared
            // here.
            if (!target)
                target = AllocatePicture(data.width, data.height, 3);
            // none was worked out before target was allocated, so it still tells a first merge
            // from a later one. When only one of the two buffers is missing, the other is not
            // allocated along with it.
            if (none && !other && otherPixels > 0) {
                other = preview ? AllocatePicture(m_iWidth, m_iHeight, 3)
                                : AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 3);
                // Cleared on the pool: its fresh pages are faulted in by
                // every core, not by the one computing the series.
                if (other)
                    MP_ZeroMemory(other, otherPixels * 6);
            }
            // The buffer of this pass must exist. The other one counts as a failure only on a
            // first merge and only if it has any pixels; a series without a preview size can still
            // merge at full size.
            if (!target || (none && otherPixels > 0 && !other)) {
                ModelProgress::AddMessage(
                    kMergeCategory,
                    QCoreApplication::translate("IExposure", "Es steht nicht genug Arbeitsspeicher zur Verfügung."),
                    ModelProgress::kError);
                return false;
            }
        }
        data.result = target;

        CreateLuminanceRGBFromMaster();
        params.previewscalingfactor = data.previewscalingfactor;
        params.loopstep = MP_UI_GetLoopstep();
        params.kernel_exponent = MP_UI_GetKernelExponent();
        MP_UI_GetLuminanzConvRGB(&params.lumr, &params.lumg, &params.lumb);
        if (TimingOn())
            std::printf("Resolution (%d,%d) - Megapixel: %g - Preview scaling: %g\n", data.width, data.height,
                        static_cast<double>(data.width) * data.height / 1000000.0,
                        static_cast<double>(data.previewscalingfactor));

        if (last) {
            Message(kMergeCategory, Tr("Erzeuge Gewichtungsmaps"), 0.01f);
            Message(kMergeCategory, Tr("Fusioniere Belichtungsreihe"), 0.7f);
        }
        MP_UI_SetTime();
        MP_ClearBuffer();
        MP_UI_SetIsHDRLuminanceBalanceNeeded(0);

        const size_t pixels = PixelCount(data.width, data.height);
        // Six bytes a pixel: three channels of 16 bits. Both buffers must hold width * height
        // pixels, which the size test on the source and the allocation of the target provide for.
        MP_CopyMemory(data.result, data.master, pixels * 6);
        timing("copy image to HDR", MP_UI_GetTimeDifference());

        if (preview) {
            SetPreviewSharpening(params);
            // Sharpens in place, with data.result as both input and output, so it has to follow
            // the copy. The master's own picture stays unsharpened.
            OpenCLManager::getInstance()->executeKernel("MP_calcPixelSharpen", static_cast<unsigned>(data.width),
                                                        static_cast<unsigned>(data.height), data.result, data.result,
                                                        6, 6, &params, -1, 0.0f, 0.0f, true, true);
        }

        if (TimingOn()) {
            // Measured from the start of the merge, not of the pass, so the second pass's figure
            // includes the first.
            const double ms = MP_UI_CalcTimeDifference(start);
            char line[192];
            // Pixels per millisecond divided by 1000 are megapixels per second: 2,000,000 pixels
            // in 40 ms give 50. The test on ms avoids a division by zero.
            std::snprintf(line, sizeof line, "%11.4f ms HDR calculation time - MP_buffer_size: %zu (%5.2f Megapixel/s)",
                          ms, MP_buffer_size, ms > 0.0 ? static_cast<double>(pixels) / ms / 1000.0 : 0.0);
            std::printf("%s\n", line);
        }

        if (MP_UI_GetHeatmapMode()) {
            MP_UI_SetTime();
            if (last)
                Message(kMergeCategory, Tr("Erzeuge Luminanz-Karte"), 0.94f);
            // The jobs point to data, which lives on this pass's stack, so Process() has to be
            // done with them before the pass ends. The map comes last because it needs the
            // finished result.
            CAlignmentScheduler scheduler;
            for (const SeriesRules::SRowBand &band : SeriesRules::HeatMapBands(data.height)) {
                CAlignmentThread *job = scheduler.Enqueue(eLUMINANCE_MAP);
                // A band without a job is left out, and the remaining bands still run.
                if (!job)
                    continue;
                job->m_pFusionData = &data;
                job->m_iFirstRow = band.first;
                job->m_iEndRow = band.end;
            }
            scheduler.Process();
            timing("Luminance Map", MP_UI_GetTimeDifference());
        }

        if (last) {
            // The timing lines are the developer's, on the standard output;
            // the photographer's window says only that the work is done.
            Message(kMergeCategory, Tr("HDR-Berechnung abgeschlossen"), 1.0f);
        }
    }

    if (host)
        host->MergeFinished();
    return true;
}

// ---------------------------------------------------------------------------
// Global weights

void CExposureSeries::CalcGlobalHDRWeights(int mode)
{
    // An unknown mode leaves the weights as they were. Modes 3 and 4 do the same when the
    // congruences cannot be measured.
    switch (mode) {
    case 1:
        CalcGlobalHDRWeightsEqual();
        break;
    case 2:
        CalcGlobalHDRWeightsLuminance();
        break;
    case 3:
        CalcGlobalHDRWeightsCongruence();
        break;
    case 4:
        CalcGlobalHDRWeightsLuminanceCongruence();
        break;
    default:
        break;
    }
}

void CExposureSeries::CalcGlobalHDRWeightsEqual()
{
    // Sets inactive and synthetic exposures too, so none keeps a weight from an earlier mode.
    for (CExposure *e : m_vecExposures)
        e->m_fGlobalWeight = 0.5f;
}

namespace
{
float PreviewLuminance(const CExposure *e, int width, int height)
{
    // A missing or wrongly sized preview counts as black. That is no exclusion: LuminanceWeight(0)
    // is still about 0.37, and LuminanceDistance(0) is 1, the largest distance.
    if (!e->m_pusPreviewBuffer || e->m_iPreviewWidth != width || e->m_iPreviewHeight != height)
        return 0.0f;
    return MP_UI_GetAverageLuminance(e->m_pusPreviewBuffer, static_cast<float>(width), static_cast<float>(height));
}

// The congruence of every exposure's preview picture with the master's, 1
// for the master and synthetic exposures. False (nothing measured) when a
// bitmap cannot be had or no exposure is the master.
bool PreviewCongruences(const QVector<CExposure *> &exposures, int width, int height, std::vector<float> &out)
{
    // If several exposures are marked as master the last one is taken, as in HDR(), but here the
    // active flag is not looked at.
    const CExposure *master = nullptr;
    for (const CExposure *e : exposures)
        if (e->m_bMaster)
            master = e;
    const size_t pixels = IExposure::PixelCount(width, height);
    if (!master || pixels == 0 || !master->m_pusPreviewBuffer || master->m_iPreviewWidth != width ||
        master->m_iPreviewHeight != height)
        return false;
    // One bitmap and one scratch buffer serve all exposures in turn, so the loop below cannot be
    // run in parallel as it stands. The reference is built once and must not be overwritten.
    ByteBuffer reference = AllocateBytes(pixels);
    ByteBuffer bitmap = AllocateBytes(pixels);
    ByteBuffer scratch = AllocateBytes(pixels);
    if (!reference || !bitmap || !scratch)
        return false;
    MP_convertToMTB(master->m_pusPreviewBuffer, reference.get(), width, height, nullptr, nullptr, nullptr);
    MP_smoothMTB(2, width, height, reference.get(), scratch.get());
    // Filled only after the last way to fail, so out is untouched when the function returns false.
    // The loop overwrites the entries it measures; those it skips keep the 1.
    out.assign(static_cast<size_t>(exposures.size()), 1.0f);
    for (int i = 0; i < exposures.size(); ++i) {
        const CExposure *e = exposures[i];
        if (e->m_bSynthetic || e == master)
            continue;
        // An exposure whose preview does not fit keeps 0, and as the callers square the value, its
        // global weight becomes 0.
        float c = 0.0f;
        if (e->m_pusPreviewBuffer && e->m_iPreviewWidth == width && e->m_iPreviewHeight == height) {
            MP_convertToMTB(e->m_pusPreviewBuffer, bitmap.get(), width, height, nullptr, nullptr, nullptr);
            // The same smoothing as for the reference. Both bitmaps have to be treated alike, or
            // the comparison would measure the difference in treatment.
            MP_smoothMTB(2, width, height, bitmap.get(), scratch.get());
            c = MP_calcMTBcongruence(bitmap.get(), reference.get(), width, height);
        }
        out[static_cast<size_t>(i)] = c;
    }
    return true;
}
} // namespace

void CExposureSeries::CalcGlobalHDRWeightsLuminance()
{
    const double start = MP_UI_GetActualTime();
    std::printf("%s\nGlobal Luminance HDR Weights\n", kRule);
    for (int i = 0; i < m_vecExposures.size(); ++i) {
        CExposure *e = m_vecExposures[i];
        float raw = 0.0f;
        // The clamped value is stored, while the log below shows the raw one.
        e->m_fGlobalWeight =
            SeriesRules::LuminanceWeight(PreviewLuminance(e, m_iPreviewWidth, m_iPreviewHeight), &raw);
        std::printf("GlobalWeight of Pic %d is %f\n", i, static_cast<double>(raw));
    }
    std::printf("%11.4f ms CalcGlobalHDRWeightsLuminance()\n", MP_UI_CalcTimeDifference(start));
}

void CExposureSeries::CalcGlobalHDRWeightsCongruence()
{
    const double start = MP_UI_GetActualTime();
    std::vector<float> congruence;
    // Returning here leaves the old global weights in place and prints nothing.
    if (!PreviewCongruences(m_vecExposures, m_iPreviewWidth, m_iPreviewHeight, congruence))
        return;
    std::printf("%s\nGlobal HDR Weights\n", kRule);
    for (int i = 0; i < m_vecExposures.size(); ++i) {
        const float c = congruence[static_cast<size_t>(i)];
        // Squaring widens the gap between good and poor matches: 0.9 becomes 0.81, but 0.5 becomes
        // 0.25.
        m_vecExposures[i]->m_fGlobalWeight = c * c;
        std::printf("GlobalWeight of Pic %d is %f\n", i, static_cast<double>(c * c));
    }
    std::printf("%11.4f ms CalcGlobalHDRWeightsCongruence()\n", MP_UI_CalcTimeDifference(start));
}

void CExposureSeries::CalcGlobalHDRWeightsLuminanceCongruence()
{
    const double start = MP_UI_GetActualTime();
    std::vector<float> congruence;
    if (!PreviewCongruences(m_vecExposures, m_iPreviewWidth, m_iPreviewHeight, congruence))
        return;
    for (int i = 0; i < m_vecExposures.size(); ++i) {
        CExposure *e = m_vecExposures[i];
        const float c = congruence[static_cast<size_t>(i)];
        // The master and synthetic exposures get the full distance 1, and their congruence is 1 as
        // well, so their weight is 1 * (0.5 + 0.5) = 1 whatever their brightness.
        const float b = (e->m_bMaster || e->m_bSynthetic)
                            ? 1.0f
                            : SeriesRules::LuminanceDistance(PreviewLuminance(e, m_iPreviewWidth, m_iPreviewHeight));
        e->m_fGlobalWeight = SeriesRules::LuminanceCongruenceWeight(c, b);
        std::printf("GlobalWeight of Pic %d is %f * %f = %f\n", i, static_cast<double>(c * c),
                    static_cast<double>(0.5f + 0.5f * std::pow(b, 0.25f)), static_cast<double>(e->m_fGlobalWeight));
    }
    std::printf("%11.4f ms CalcGlobalHDRWeights()\n", MP_UI_CalcTimeDifference(start));
}

// ---------------------------------------------------------------------------
// Deghost weights

void CExposureSeries::CalcDeGhostWeights(float sharpness)
{
    ModelProgress::OpenCategory(kDeGhostCategory, false);
    ModelProgress::SetTitle(TitleTr("Geisterbildkorrektur"));
    Message(kDeGhostCategory, Tr("Ermittle Geisterbilder"), 0.0f);
    MP_ClearBuffer();
    std::printf("%s\nAutomatic De-Ghosting\n", kRule);
    CreateLuminanceRGBFromMaster();

    const bool local = RawLoadSettings().deghostLocal;
    // The engine's mode must match the kind of reference bitmap built below, so both are taken
    // from the same setting.
    MP_UI_SetDeGhostLocalMode(local ? 1 : 0);
    MP_UI_SetDeGhostLocalMethod(0);

    const int pw = m_iPreviewWidth;
    const int ph = m_iPreviewHeight;
    ByteBuffer reference = AllocateBytes(PixelCount(pw, ph));
    // A null reference also covers a preview size of zero. The bar is moved to its end before
    // leaving, so that the category does not stay at the start.
    if (!reference || m_vecExposures.isEmpty()) {
        ModelProgress::AddProgress(kDeGhostCategory, 1.0f);
        return;
    }

    double start = MP_UI_GetActualTime();
    std::printf("Find best exposure:\n");
    // Without a master, the first exposure serves as the reference.
    int referenceIndex = 0;
    for (int i = 0; i < m_vecExposures.size(); ++i)
        if (m_vecExposures[i]->m_bMaster)
            referenceIndex = i;
    std::printf("Best Exposure is %d: %d\n", referenceIndex, 0);
    const CExposure *best = m_vecExposures[referenceIndex];
    if (!best->m_pusPreviewBuffer || best->m_iPreviewWidth != pw || best->m_iPreviewHeight != ph) {
        ModelProgress::AddProgress(kDeGhostCategory, 1.0f);
        return;
    }
    if (local)
        MP_convertToDeGhostMTBlocal(best->m_pusPreviewBuffer, reference.get(), pw, ph, nullptr, nullptr);
    else
        MP_convertToDeGhostMTB(best->m_pusPreviewBuffer, reference.get(), pw, ph, nullptr, nullptr);
    std::printf("%11.4f ms Reference MTB\n", MP_UI_CalcTimeDifference(start));
    ModelProgress::AddProgress(kDeGhostCategory, 0.2f);

    // One mask job per exposure that can differ from the reference.
    std::vector<int> results(static_cast<size_t>(m_vecExposures.size()), 0);
    start = MP_UI_GetActualTime();
    {
        CAlignmentScheduler scheduler;
        for (int i = 0; i < m_vecExposures.size(); ++i) {
            CExposure *e = m_vecExposures[i];
            // The reference would be compared with itself, so it gets no job; synthetic exposures
            // are left out as well.
            if (e->m_bSynthetic || i == referenceIndex)
                continue;
            // Both manual maps must exist, since the job is given the full-size and the preview
            // map together. The picture has to match the reference bitmap in size.
            if (!e->m_pusPreviewBuffer || !e->m_pusMWeight || !e->m_pusMWeightPreview || e->m_iPreviewWidth != pw ||
                e->m_iPreviewHeight != ph)
                continue;
            CAlignmentThread *job = scheduler.Enqueue(eDEGHOST);
            if (!job)
                continue;
            job->m_pExposure = e;
            job->m_iWidth = e->m_iWidth;
            job->m_iHeight = e->m_iHeight;
            job->m_iPreviewWidth = pw;
            job->m_iPreviewHeight = ph;
            job->m_pDestination = e->m_pusPreviewBuffer;
            // Only lent to the jobs. The buffer is declared outside this block and so outlives the
            // scheduler.
            job->m_pReferenceBitmap = reference.get();
            job->m_fDeGhostValue = sharpness;
            // The map holds signed values but the field is unsigned. The cast changes only the
            // pointer's type, not the bits.
            job->m_pMap2 = reinterpret_cast<uint16_t *>(e->m_pusMWeightPreview);
            job->m_pMap = e->m_pusMWeight;
            // Exposures can be skipped, so a job's place in the scheduler is not the exposure's
            // place in the series. The index carries the result back.
            job->m_iIndex = i;
        }
        scheduler.Process();
        // Has to come after Process() and before the block ends, because the scheduler holding the
        // jobs is destroyed there.
        for (const CAlignmentThread *job : scheduler.m_vecThreads)
            if (job->m_iIndex >= 0 && job->m_iIndex < m_vecExposures.size())
                results[static_cast<size_t>(job->m_iIndex)] = job->m_iResult;
    }
    std::printf("%11.4f ms CalcDeGhostWeights()\n", MP_UI_CalcTimeDifference(start));

    // Smooth the painted areas, full size first, then the previews. The
    // radius follows the size of the maps it blurs.
    Message(kDeGhostCategory, Tr("Glätte Geisterbildbereiche"), 0.7f);
    for (int previewMaps = 0; previewMaps < 2; ++previewMaps) {
        start = MP_UI_GetActualTime();
        const int width = previewMaps ? pw : m_iWidth;
        const int height = previewMaps ? ph : m_iHeight;
        MP_Params blur;
        MP_ClearParams(&blur);
        // A higher sharpness gives a smaller radius. For a longer side of 6000 and sharpness 0.5
        // it is 6000 * 0.26 * 0.48 - 1, about 748; with sharpness 1 it is about 57. A preview of
        // 1500 gets about 186, nearly the same share of the picture.
        blur.p[0][0] = static_cast<float>(std::max(width, height)) * (0.5f - 0.48f * sharpness) * 0.48f - 1.0f;
        blur.p[1][0] = 2.0f;
        CAlignmentScheduler scheduler;
        for (int i = 0; i < m_vecExposures.size(); ++i) {
            // Maps without a result of 1 are not blurred, so what they already hold stays sharp.
            if (results[static_cast<size_t>(i)] != 1)
                continue;
            CExposure *e = m_vecExposures[i];
            int16_t *map = previewMaps ? e->m_pusMWeightPreview : e->m_pusMWeight;
            const bool fits = previewMaps ? (e->m_iPreviewWidth == width && e->m_iPreviewHeight == height)
                                          : (e->m_iWidth == width && e->m_iHeight == height);
            if (!map || !fits)
                continue;
            CAlignmentThread *job = scheduler.Enqueue(eBLUR_MAP);
            if (!job)
                continue;
            job->m_pExposure = e;
            job->m_iWidth = width;
            job->m_iHeight = height;
            job->m_pMap = map;
            // All jobs of this round share one parameter block. It is declared before the
            // scheduler, so it is destroyed after it.
            job->m_pParams = &blur;
            job->m_iIndex = i;
        }
        scheduler.Process();
        std::printf(previewMaps ? "%11.4f ms CalcDeGhostBlur()-Preview\n" : "%11.4f ms CalcDeGhostBlur()-Fullsize\n",
                    MP_UI_CalcTimeDifference(start));
    }
    ModelProgress::AddProgress(kDeGhostCategory, 1.0f);
}

// ---------------------------------------------------------------------------
// Latitude optimisation

void CExposureSeries::OptimizeLatitudeExpose()
{
    const int timingWas = MP_UI_GetShowExecuteKernelOutput();
    // Silences the kernel timing while the exposures are processed. The old value is put back in
    // the last line, so a return added in between would leave the output off.
    MP_UI_SetShowExecuteKernelOutput(0);
    const double start = MP_UI_GetActualTime();
    ModelProgress::OpenCategory(kOptimizeCategory, false);
    ModelProgress::SetTitle(TitleTr("Belichtungsoptimierung"));
    const float exponent = MP_UI_GetLatitudeOptimizeExponent();
    std::printf("%s\nOptimizeLatitude -> Exponent: %f\n", kRule, static_cast<double>(exponent));
    Message(kOptimizeCategory, Tr("Berechne Belichtungsreihen Optimierung"), 0.0f);
    ModelProgress::AddMessage(kOptimizeCategory, Tr("Belichtungen werden ermittelt"), ModelProgress::kNormal);

    const int count = static_cast<int>(m_vecExposures.size());
    // Used by the measuring and the adjusting loop alike; k and the step j agree only as long as
    // both apply the same test.
    auto takesPart = [](const CExposure *e) { return !e->m_bSynthetic && e->m_pusPreviewBuffer; };
    std::vector<float> luminance(static_cast<size_t>(count), 0.0f);
    // Starting with the ends reversed lets the first luminance set both. If no exposure takes part
    // they stay reversed, and k = 0 then keeps the adjustment below from running.
    float lo = 1.0f, hi = 0.0f;
    int k = 0;
    for (int i = 0; i < count; ++i) {
        const CExposure *e = m_vecExposures[i];
        if (takesPart(e)) {
            const float l = MP_UI_GetAverageLuminanceFull(e->m_pusPreviewBuffer, static_cast<float>(e->m_iPreviewWidth),
                                                          static_cast<float>(e->m_iPreviewHeight));
            luminance[static_cast<size_t>(i)] = l;
            lo = std::min(lo, l);
            hi = std::max(hi, l);
            ++k;
        }
        // Measuring fills the first tenth of the bar, and the loop further down goes on from 0.1
        // to 0.8. The division is reached only when count is at least 1.
        ModelProgress::AddProgress(kOptimizeCategory, static_cast<float>(i + 1) * 0.1f / static_cast<float>(count));
    }
    std::printf("Bilder:%d Min: %f Max:%f\n", k, static_cast<double>(lo), static_cast<double>(hi));
    const SeriesRules::SLatitudeRange range = SeriesRules::LatitudeRange(lo, hi);
    if (range.widened)
        std::printf("Belichtungsdistanz vergrößern Min: %f Max:%f\n", static_cast<double>(range.lo),
                    static_cast<double>(range.hi));

    const void *scratch = MP_UpdateBuffer(PixelCount(m_iPreviewWidth, m_iPreviewHeight) * 6);
    // With two exposures the targets would be just the two ends of the range, so at least three
    // are needed. The scratch pointer is only tested here and not handed on; null skips the
    // adjustment.
    if (k > 2 && scratch) {
        CAlignmentScheduler scheduler;
        int j = 0;
        for (int i = 0; i < count; ++i) {
            CExposure *e = m_vecExposures[i];
            if (takesPart(e)) {
                const float l = luminance[static_cast<size_t>(i)];
                // For luminances between 0 and 1 the range reaches at least from the lowest to the
                // highest, so the test can fail only for values beyond that.
                if (l >= range.lo && l <= range.hi) {
                    // The target goes by the place in the list, not by the measured luminance, so
                    // the order of m_vecExposures decides which picture becomes the darkest and
                    // which the brightest.
                    const float target = SeriesRules::LatitudeTarget(range, j, k, exponent);
                    std::printf("%s: %f dlum: %f\n", qPrintable(e->m_sFileName), static_cast<double>(l),
                                static_cast<double>(target));
                    CAlignmentThread *job = scheduler.Enqueue(eOPTIMIZE_EXPOSE);
                    if (job) {
                        job->m_pExposure = e;
                        job->m_iWidth = e->m_iWidth;
                        job->m_iHeight = e->m_iHeight;
                        job->m_iPreviewWidth = e->m_iPreviewWidth;
                        job->m_iPreviewHeight = e->m_iPreviewHeight;
                        job->m_pSource = e->m_pusBuffer;
                        // Source and destination are the same buffer, for the preview too, so the
                        // exposure's pixels are replaced. A second call measures the adjusted
                        // pictures.
                        job->m_pDestination = e->m_pusBuffer;
                        job->m_pPreviewSource = e->m_pusPreviewBuffer;
                        job->m_pPreviewDestination = e->m_pusPreviewBuffer;
                        // The job gets the measured luminance and the wanted one as a pair, and
                        // the full-size picture is handed the same pair as the preview it was
                        // measured on.
                        job->m_fValue1 = l;
                        job->m_fValue2 = target;
                        job->m_iIndex = i;
                    }
                }
                // Counts each exposure that takes part, even one outside the range or without a
                // job, so the others keep their step between 0 and k - 1.
                ++j;
            }
            ModelProgress::AddProgress(kOptimizeCategory,
                                       0.1f + static_cast<float>(i + 1) * 0.7f / static_cast<float>(count));
        }
        scheduler.Process();
    }

    Message(kOptimizeCategory, Tr("Belichtungsreihen Optimierung abgeschlossen"), 1.0f);
    std::printf("%6.2f ms OptimizeLatitude Full\n", MP_UI_CalcTimeDifference(start));
    MP_UI_SetShowExecuteKernelOutput(timingWas);
}
