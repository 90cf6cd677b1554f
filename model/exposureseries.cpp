// The series as a list of exposures: construction, the master choice, the
// state snapshot the merge compares with, the memory reserve held while
// images load, the queries the docks and the sequence player use, and the
// loading of image files into the series.

#include "model/exposureseries.h"

#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/imagefile/imageloader.h"
#include "model/modelprogress.h"
#include "model/postprocessing.h"
#include "model/serieshost.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns image files and already decoded bitmaps into exposures and picks the master among them.
// AddSeries drives the path: the loader reads the files, each bitmap is rescaled and given to Add,
// and once something was added the list is sorted, aligned and merged by HDR. Remove and
// AddSynthetic change the list afterwards and start the merge again where it applies. The series
// owns its exposures, so m_pMaster has to let go of one before it is deleted. CreateDummyBuffer
// and ClearDummyBuffer count their uses and must be called in pairs.
CExposureSeries *g_pExposureSeries = nullptr;

namespace
{

// The reserve held while images are loaded: a failed request here stops a
// load before any picture is touched.
constexpr size_t kDummyBufferBytes = 168000000;

// The band of average luminances the master choice prefers.
constexpr float kMasterBandLow = 0.07f;
constexpr float kMasterBandHigh = 0.9f;

bool Diagnostics() { return MP_UI_GetShowExecuteKernelOutput() != 0; }

bool UsePreviewBuffers() { return COptions::getInstance()->m_bUsePreviewBuffers; }

// Translated on each call, so the translator installed at that moment applies. The context and the
// German text together are the lookup key; changing either one loses the existing translation.
QString OutOfMemoryText()
{
    return QCoreApplication::translate("IExposure", "Es steht nicht genug Arbeitsspeicher zur Verfügung.");
}

QString SeriesFullText()
{
    return QCoreApplication::translate("CExposureSeries", "Die maximale Anzahl ladbarer Bilddateien ist erreicht.");
}

// Orders exposures by average luminance, ascending; equal values keep their
// order. The lists hold a handful of entries at most.
void BubbleSortByLuminance(QVector<CExposure *> &list)
{
    // Only a strictly greater neighbour is swapped, which is what keeps equal values in order.
    // With 0.6, 0.2, 0.4 the first pass already gives 0.2, 0.4, 0.6 and the remaining passes
    // change nothing.
    const qsizetype n = list.size();
    for (qsizetype pass = 0; pass < n; ++pass)
        for (qsizetype i = 0; i + 1 < n; ++i)
            if (list[i]->m_fAvgLuminance > list[i + 1]->m_fAvgLuminance)
                std::swap(list[i], list[i + 1]);
}

// Accepts null, because callers pass on the result of a failed load unchecked.
void UnloadBitmap(FIBITMAP *bitmap)
{
    if (bitmap)
        FreeImage_Unload(bitmap);
}

} // namespace

// --- Snapshot ---

void CExposureSeries::SState::Clear()
{
    m_pExposure.clear();
    m_fAvgLuminance.clear();
    m_fGlobalWeight.clear();
    m_bActive.clear();
    m_bMaster.clear();
    m_bSynthetic.clear();
    m_fExposureValue.clear();
    m_strKernelName.clear();
    // The parameters are a plain array without a length, so an empty snapshot is marked by zeros
    // here and by empty lists above.
    std::memset(m_fParameters, 0, sizeof(m_fParameters));
}

// Records the exposures as bare pointers without owning them. Compare tests them only for identity
// and reads the values from the series' current list, so an exposure deleted since then is not
// reached through the snapshot.
void CExposureSeries::SState::Remember(CExposureSeries *series)
{
    Clear();
    for (CExposure *exposure : series->m_vecExposures) {
        m_pExposure.append(exposure);
        m_fAvgLuminance.append(exposure->m_fAvgLuminance);
        m_fGlobalWeight.append(exposure->m_fGlobalWeight);
        m_bActive.append(exposure->m_bActive);
        m_bMaster.append(exposure->m_bMaster);
        m_bSynthetic.append(exposure->m_bSynthetic);
        m_fExposureValue.append(exposure->m_fExposureValue);
    }
    m_strKernelName = series->m_strKernelName;
    std::memcpy(m_fParameters, series->m_fParameters, sizeof(m_fParameters));
}

// Goes from the list to the kernel name and then to the parameters, and stops at the first
// difference. The order of the exposures counts too: the same two exposures swapped no longer
// match.
bool CExposureSeries::SState::Compare(CExposureSeries *series)
{
    const QVector<CExposure *> &list = series->m_vecExposures;
    // Has to come first: the loop below indexes the snapshot's lists with positions of the current
    // list, which is only valid when both have the same length.
    if (list.size() != m_pExposure.size())
        return false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const CExposure *exposure = list[i];
        // Floats compare with ==, so a NaN never matches.
        if (m_pExposure[i] != exposure || !(m_fAvgLuminance[i] == exposure->m_fAvgLuminance) ||
            !(m_fGlobalWeight[i] == exposure->m_fGlobalWeight) || m_bActive[i] != exposure->m_bActive ||
            m_bMaster[i] != exposure->m_bMaster || m_bSynthetic[i] != exposure->m_bSynthetic ||
            !(m_fExposureValue[i] == exposure->m_fExposureValue))
            return false;
    }
    if (m_strKernelName != series->m_strKernelName)
        return false;
    // Walks the whole table, 11 rows of 256 values, so a change in a parameter the current kernel
    // may not read still counts as a change.
    for (int row = 0; row < kParameterRows; ++row)
        for (int k = 0; k < kParameterValues; ++k)
            if (!(m_fParameters[row][k] == series->m_fParameters[row][k]))
                return false;
    return true;
}

void CExposureSeries::RememberState() { m_State.Remember(this); }

// With clear set, the snapshot is emptied after the comparison. The next call then reports a
// change for a series that holds exposures, until RememberState is called again.
bool CExposureSeries::HasStateChanged(bool clear)
{
    const bool changed = !m_State.Compare(this);
    if (clear)
        m_State.Clear();
    return changed;
}

// --- Construction ---

CExposureSeries::CExposureSeries(bool document) : IProject(document)
{
    m_iWidth = 0;
    m_iHeight = 0;
    m_iPreviewWidth = 0;
    m_iPreviewHeight = 0;
    m_vecExposures.reserve(1);
    // A second document series replaces the first one here, which is why the destructor checks the
    // pointer before clearing it.
    if (document)
        g_pExposureSeries = this;
}

CExposureSeries::~CExposureSeries()
{
    // Dropped before the exposures are deleted, since it points at one of them and does not own
    // it.
    m_pMaster = nullptr;
    qDeleteAll(m_vecExposures);
    m_vecExposures = QVector<CExposure *>();
    std::free(m_pDepthMap);
    m_pDepthMap = nullptr;
    // Every operation that takes the reserve gives it back before it returns;
    // one a caller took by hand must not outlive the series.
    std::free(m_pDummyBuffer);
    m_pDummyBuffer = nullptr;
    // Only the series that is still registered clears the global and the kept result; one built
    // with document set to false leaves both alone.
    if (g_pExposureSeries == this) {
        g_pExposureSeries = nullptr;
        // The result kept for the painter belongs to the closed document.
        CPostProcessing::ReleaseKeptResult();
    }
}

// --- Loading ---

void CExposureSeries::AddSeries(QVector<SExposure> &list)
{
    ModelProgress::OpenCategory(1, false);
    ModelProgress::SetTitle(QCoreApplication::translate("ProgressWindowTitle", "Ladevorgang"));

    // Pictures the caller handed over are the series' from here on, also
    // those it never comes to.
    const auto unloadHandedOver = [&list](qsizetype from) {
        bool any = false;
        for (qsizetype k = from; k < list.size(); ++k) {
            any = any || list[k].m_pBitmap;
            UnloadBitmap(list[k].m_pBitmap);
            list[k].m_pBitmap = nullptr;
        }
        return any;
    };

    // The use is counted even when the request fails, so this early end also has to call
    // ClearDummyBuffer.
    if (!CreateDummyBuffer()) {
        ModelProgress::AddMessage(2, OutOfMemoryText(), ModelProgress::kError);
        ClearDummyBuffer();
        unloadHandedOver(0);
        return;
    }

    const qsizetype countBefore = m_vecExposures.size();
    // An entry that comes with its picture (the caller decoded it already)
    // is not read again.
    CImageLoader loader;
    // The condition must agree with the walk below, which takes the loader's results in order. If
    // an entry were queued here but not counted there, the later entries would get the wrong
    // pictures.
    for (const SExposure &entry : list)
        if (!entry.m_strPath.isEmpty() && !entry.m_pBitmap)
            loader.Enqueue(entry.m_strPath, true);
    loader.Load();

    ModelProgress::OpenCategory(2, false);
    ModelProgress::SetTitle(QCoreApplication::translate("ProgressWindowTitle", "Bildvorbereitung"));

    // The first picture fixes the size; a later one of about the same area
    // and aspect is brought to exactly that size.
    int fixedWidth = -1;
    int fixedHeight = -1;
    // Position in the loader's results, apart from the position in the list, because entries that
    // bring their own bitmap have no result there. For a list of file, decoded, file the third
    // entry takes result 1, not 2.
    qsizetype loaderIndex = 0;
    bool stoppedFull = false;
    bool leftHandedOver = false;
    const qsizetype loaded = loader.m_vecBitmaps.size();
    for (qsizetype position = 0; position < list.size(); ++position) {
        SExposure &entry = list[position];
        if (entry.m_strPath.isEmpty())
            continue;

        ModelProgress::AddMessage(2,
                                  CExposure::ExtractFileName(entry.m_strPath) + QStringLiteral(": ") +
                                      QCoreApplication::translate("CExposureSeries", "Bild wird vorbereitet"),
                                  ModelProgress::kNormal);
        // Counts positions in the list, so the second of four entries reports 0.5, whether or not
        // its picture loaded.
        ModelProgress::AddProgress(2, static_cast<float>(position + 1) / static_cast<float>(list.size()));

        FIBITMAP *bitmap = entry.m_pBitmap;
        float luminance = entry.m_fLuminance;
        if (bitmap) {
            entry.m_pBitmap = nullptr; // taken over
        } else {
            bitmap = loaderIndex < loaded ? loader.m_vecBitmaps[loaderIndex] : nullptr;
            // Falls back to -1, the value for a file without an embedded preview, when the loader
            // holds no luminance for this position.
            luminance = loaderIndex < loader.m_vecLuminances.size() ? loader.m_vecLuminances[loaderIndex] : -1.0f;
            if (loaderIndex < loaded)
                loader.m_vecBitmaps[loaderIndex] = nullptr; // handed on to the entry
            ++loaderIndex;
        }

        const double w = bitmap ? FreeImage_GetWidth(bitmap) : 0.0;
        const double h = bitmap ? FreeImage_GetHeight(bitmap) : 0.0;
        const bool fixedSet = fixedWidth > 0 || fixedHeight > 0;
        double quotient = 1.0;
        double fixedAspect = 1.0;
        double actualAspect = 1.0;
        // Without a usable bitmap the three values stay at 1.0, so nothing is divided by an area
        // of zero. The null bitmap then passes through RescaleFreeImage and is refused in Add.
        if (fixedSet && w * h > 0.0) {
            quotient = static_cast<double>(fixedWidth) * fixedHeight / (w * h);
            fixedAspect = static_cast<double>(fixedWidth) / std::max(1, fixedHeight);
            actualAspect = w / std::max(1.0, h);
        }
        // With a fixed size of 6000 x 4000, a picture of 5472 x 3648 has quotient 1.2 and the same
        // aspect 1.5, so it is forced to 6000 x 4000. An upright 4000 x 6000 has quotient 1.0 but
        // aspect 0.67, a difference of 0.83, and gets its own working size.
        if (fixedWidth > 0 && fixedHeight > 0 && quotient >= 0.5 && quotient <= 2.0 &&
            std::fabs(fixedAspect - actualAspect) < 0.25)
            bitmap = RescaleFreeImage(bitmap, -1.0f, fixedWidth, fixedHeight);
        else
            bitmap = RescaleFreeImage(bitmap, -1.0f, -1, -1);
        entry.m_pBitmap = bitmap;
        // Read after the rescale, so what is fixed is the working size and not the size in the
        // file.
        if (fixedWidth < 0 && fixedHeight < 0 && bitmap) {
            fixedWidth = static_cast<int>(FreeImage_GetWidth(bitmap));
            fixedHeight = static_cast<int>(FreeImage_GetHeight(bitmap));
        }
        entry.m_fLuminance = luminance;

        // True means the list holds its one exposure, not that this entry was accepted. A refused
        // picture gives false while the list is empty, and the walk goes on to the next entry.
        const bool full = Add(entry);
        // Add has taken the bitmap over (into the exposure, or unloaded it).
        entry.m_pBitmap = nullptr;
        if (full) {
            ModelProgress::AddMessage(2, SeriesFullText(), ModelProgress::kWarning);
            for (qsizetype k = loaderIndex; k < loaded; ++k) {
                UnloadBitmap(loader.m_vecBitmaps[k]);
                loader.m_vecBitmaps[k] = nullptr;
            }
            leftHandedOver = unloadHandedOver(position + 1);
            stoppedFull = true;
            break;
        }
    }

    // Filling the series with the last entry is no error; the message appears only when pictures
    // were left over or the loader still has files queued.
    if ((stoppedFull && (loaderIndex < loaded || leftHandedOver)) || loader.HasNext())
        ModelProgress::AddMessage(
            2, QCoreApplication::translate("CExposureSeries", "Es konnten nicht alle Bilder geladen werden."),
            ModelProgress::kError);

    // Chosen before the alignment and the merge. It returns early when the list holds no loaded
    // exposure, so it may be called even if nothing was added.
    UpdateMaster();

    // When every entry was refused, the list is as long as before and neither alignment nor merge
    // runs.
    if (m_vecExposures.size() > countBefore) {
        Sort();
        // The reserve goes before the heavy steps, which need the memory.
        ClearDummyBuffer();
        AlignAndOptimizeFromDialog(nullptr, true);
        if (ISeriesHost *host = SeriesHost::Installed())
            host->HandleStatistic(QStringLiteral("m_iLargestImageLoaded"),
                                  static_cast<double>(m_iWidth) * static_cast<double>(m_iHeight));
        HDR(false, true);
    }

    // Gives the reserve back on the path where nothing was added. After the branch above the count
    // may already be 0, and then the call does nothing.
    ClearDummyBuffer();
    // A bitmap the walk never reached (a queued file after an early end that
    // the loop did not visit) is not left behind.
    for (qsizetype k = loaderIndex; k < loaded; ++k)
        UnloadBitmap(loader.m_vecBitmaps[k]);
}

bool CExposureSeries::Add(const SExposure &entry)
{
    FIBITMAP *bitmap = entry.m_pBitmap;
    // Tested before an exposure is created, so only the bitmap has to be released here.
    if (m_vecExposures.size() == 1) {
        ModelProgress::AddMessage(0, SeriesFullText(), ModelProgress::kWarning);
        UnloadBitmap(bitmap);
        return true;
    }

    auto *exposure = new CExposure;
    // Reports the reason unless the text is empty, deletes the unfinished exposure and gives Add's
    // result. The exposure must not be used after it; the file name was copied into the text
    // beforehand.
    auto refuse = [&](const QString &text, unsigned int category) {
        if (!text.isEmpty())
            ModelProgress::AddMessage(category, text, ModelProgress::kError);
        delete exposure;
        return m_vecExposures.size() == 1;
    };

    // A failed Load leaves the bitmap with Add, which unloads it. Afterwards the pointer is only
    // tested for null: a picture that was there means memory ran out, while a missing one is
    // refused without a message.
    if (!exposure->Load(entry.m_strPath, bitmap)) {
        UnloadBitmap(bitmap);
        return refuse(bitmap ? OutOfMemoryText() : QString(), 2);
    }

    const QString name = exposure->m_sFileName + QStringLiteral(": ");
    if (m_vecExposures.isEmpty()) {
        // Either side at 499 pixels or less is enough to refuse: 500 x 500 passes, 4000 x 499 does
        // not.
        if (exposure->m_iWidth <= 499 || exposure->m_iHeight <= 499) {
            UnloadBitmap(bitmap);
            return refuse(name + QCoreApplication::translate("CExposureSeries",
                                                             "Die geladene Bilddatei hat eine zu geringe Auflösung."),
                          1);
        }
    } else {
        if (Diagnostics())
            std::printf("Size Match (Series - New Image): %d x %d - %d x %d\n", m_iWidth, m_iHeight,
                        exposure->m_iWidth, exposure->m_iHeight);
        if (exposure->m_iWidth != m_iWidth || exposure->m_iHeight != m_iHeight) {
            UnloadBitmap(bitmap);
            return refuse(name + QCoreApplication::translate("CExposureSeries",
                                                             "Die geladene Bilddatei hat nicht die passene Auflösung."),
                          1);
        }
    }

    // Prepare owns the bitmap from here on, also when it fails.
    if (!exposure->Prepare(bitmap, entry.m_fLuminance))
        return refuse(bitmap ? OutOfMemoryText() : QString(), 2);

    // The sizes change only with an exposure that made it into the list.
    if (m_vecExposures.isEmpty()) {
        m_iWidth = exposure->m_iWidth;
        m_iHeight = exposure->m_iHeight;
        m_iPreviewWidth = exposure->m_iPreviewWidth;
        m_iPreviewHeight = exposure->m_iPreviewHeight;
    }
    m_vecExposures.append(exposure);
    return m_vecExposures.size() == 1;
}

void CExposureSeries::AddExposure(CExposure *exposure)
{
    // When the call returns here, nothing was taken over and the caller still owns the exposure.
    // The caller cannot see this from a return value and has to check the list.
    if (!exposure || m_vecExposures.size() > 2)
        return;
    if (m_vecExposures.isEmpty()) {
        m_iWidth = exposure->m_iWidth;
        m_iHeight = exposure->m_iHeight;
        m_iPreviewWidth = exposure->m_iPreviewWidth;
        m_iPreviewHeight = exposure->m_iPreviewHeight;
    }
    m_vecExposures.append(exposure);
    Sort();
}

// With an exposure, switches it between loaded and synthetic; without one, derives a new synthetic
// exposure from the master at ev. The result says whether the series holds exactly one exposure,
// not whether the switch or the derivation worked.
bool CExposureSeries::AddSynthetic(CExposure *exposure, float ev, bool append, bool merge)
{
    if (exposure) {
        // The master cannot be switched, since synthetic exposures are derived from it.
        if (exposure == m_pMaster || !Exists(exposure))
            return m_vecExposures.size() == 1;
        bool switched = false;
        if (exposure->m_bSynthetic) {
            switched = exposure->Synthetic(nullptr, -1.0f);
            if (switched) {
                // An exposure that is no longer synthetic takes part in the master choice again,
                // so the choice is repeated before sorting.
                UpdateMaster();
                Sort();
            }
        } else {
            switched = m_pMaster && exposure->Synthetic(m_pMaster, -1.0f);
        }
        if (!switched) {
            // An exposure that could not be switched is deleted, so the caller's pointer is
            // invalid after this. Remove merges the rest itself, hence the return without another
            // merge.
            Remove(exposure, true, false);
            return m_vecExposures.size() == 1;
        }
    } else {
        if (m_vecExposures.size() == 1)
            return true;
        if (!CreateDummyBuffer()) {
            ModelProgress::AddMessage(2, OutOfMemoryText(), ModelProgress::kError);
            ClearDummyBuffer();
            return false;
        }
        auto *synthetic = new CExposure;
        const bool derived = m_pMaster && synthetic->Synthetic(m_pMaster, ev);
        // Given back right after the derivation and on both outcomes, before the merge needs
        // memory.
        ClearDummyBuffer();
        if (!derived) {
            delete synthetic;
            return m_vecExposures.size() == 1;
        }
        if (append)
            m_vecExposures.append(synthetic);
        else
            m_vecExposures.prepend(synthetic);
    }

    if (merge && COptions::getInstance()->m_bAutoRecalculate)
        HDR(false, true);
    return m_vecExposures.size() == 1;
}

// Derives each synthetic exposure again from the current master and keeps its own exposure value.
// SetMaster calls it when the master changes.
void CExposureSeries::UpdateSynthetics()
{
    if (!m_pMaster)
        return;
    for (CExposure *exposure : m_vecExposures)
        if (exposure && exposure != m_pMaster && exposure->m_bSynthetic)
            exposure->Synthetic(m_pMaster, exposure->m_fExposureValue);
}

// --- Removing and ordering ---

void CExposureSeries::Remove(CExposure *exposure, bool remove, bool allowMaster)
{
    // Does nothing for null, for an exposure not in the list, and for the master unless
    // allowMaster is set. With remove false the exposure only leaves the list and belongs to the
    // caller.
    if (!exposure)
        return;
    if (exposure == m_pMaster && !allowMaster)
        return;
    const qsizetype index = m_vecExposures.indexOf(exposure);
    if (index < 0)
        return;
    // The series lets go of its master before the master may be deleted, so
    // that the next master choice never reaches a deleted exposure.
    if (exposure == m_pMaster) {
        m_pMaster = nullptr;
        exposure->m_bMaster = false;
    }
    if (remove)
        delete exposure;
    // Uses the index found before the deletion, so the deleted exposure is not looked at again.
    m_vecExposures.removeAt(index);
    // An emptied list has neither a master to choose nor anything to merge.
    if (!m_vecExposures.isEmpty()) {
        UpdateMaster();
        HDR(false, true);
    }
}

void CExposureSeries::Sort() { BubbleSortByLuminance(m_vecExposures); }

void CExposureSeries::ExchangeExposures(int i, int j)
{
    const int n = static_cast<int>(m_vecExposures.size());
    // An index outside the list leaves the order unchanged; the getters below instead bring it
    // into range.
    if (i < 0 || j < 0 || i >= n || j >= n)
        return;
    m_vecExposures.swapItemsAt(i, j);
}

void CExposureSeries::ClearManualWeightmaps()
{
    for (CExposure *exposure : m_vecExposures) {
        // A map never covers more than its exposure's picture.
        if (exposure->m_pusMWeight)
            std::memset(exposure->m_pusMWeight, 0,
                        std::min(PixelCount(m_iWidth, m_iHeight),
                                 PixelCount(exposure->m_iWidth, exposure->m_iHeight)) * 2);
        if (exposure->m_pusMWeightPreview)
            std::memset(exposure->m_pusMWeightPreview, 0,
                        std::min(PixelCount(m_iPreviewWidth, m_iPreviewHeight),
                                 PixelCount(exposure->m_iPreviewWidth, exposure->m_iPreviewHeight)) * 2);
    }
}

// --- Master ---

void CExposureSeries::UpdateMaster()
{
    // Synthetic exposures are left out, as they are derived from the master. The separate list is
    // sorted by itself, so the order in m_vecExposures stays.
    QVector<CExposure *> loaded;
    for (CExposure *exposure : m_vecExposures) {
        if (exposure->m_bSynthetic)
            continue;
        exposure->m_bMaster = false;
        loaded.append(exposure);
    }
    if (loaded.isEmpty())
        return;
    BubbleSortByLuminance(loaded);

    const bool diagnostics = Diagnostics();
    if (diagnostics)
        std::printf("UpdateMaster()\n");
    // Start values that cross over: if no luminance lies in the band, the minimum stays above the
    // maximum, and the target below falls back to 0.25.
    float minLum = 1.0f;
    float maxLum = 0.0f;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        const float lum = loaded[i]->m_fAvgLuminance;
        const bool inBand = lum >= kMasterBandLow && lum <= kMasterBandHigh;
        if (inBand) {
            minLum = std::min(minLum, lum);
            maxLum = std::max(maxLum, lum);
        }
        if (diagnostics)
            std::printf("%s%d - Lum: %f\n", inBand ? "->Exposure: " : "  Exposure: ", static_cast<int>(i), lum);
    }
    // Leans towards the darker end of the band. For 0.05, 0.2 and 0.6 the first is out of the
    // band, the target is 0.7 x 0.2 + 0.3 x 0.6 = 0.32, and 0.2 becomes master with a distance of
    // 0.12.
    const float baseLum = maxLum >= minLum ? 0.7f * minLum + 0.3f * maxLum : 0.25f;
    if (diagnostics)
        std::printf("MinLum: %f - MaxLum: %f -> BaseLum: %f\n", minLum, maxLum, baseLum);

    // The middle entry stands if no distance is below 1.0, for example when the luminances are
    // NaN.
    qsizetype masterIndex = loaded.size() / 2;
    float bestDistance = 1.0f;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        const float distance = std::fabs(loaded[i]->m_fAvgLuminance - baseLum);
        // Strictly smaller, so of two equally distant exposures the darker one, which comes first,
        // wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            masterIndex = i;
        }
    }
    if (diagnostics)
        std::printf("Masterindex: %d - Lum: %f\n", static_cast<int>(masterIndex),
                    loaded[masterIndex]->m_fAvgLuminance);
    SetMaster(loaded[masterIndex]);
}

void CExposureSeries::SetMaster(CExposure *exposure)
{
    if (!exposure)
        return;
    CExposure *previous = m_pMaster;
    if (previous)
        previous->m_bMaster = false;
    m_pMaster = exposure;
    // Set even when the master stays the same, because UpdateMaster has cleared the flag on the
    // loaded exposures just before.
    exposure->m_bMaster = true;
    // Deriving the synthetics and reading the EXIF data are skipped when the choice confirms the
    // present master.
    if (previous != exposure) {
        UpdateSynthetics();
        exposure->GetExif();
    }
}

// --- Queries ---

bool CExposureSeries::Exists(CExposure *exposure) const { return exposure && m_vecExposures.contains(exposure); }

int CExposureSeries::GetNumActive() const
{
    int active = 0;
    for (const CExposure *exposure : m_vecExposures)
        if (exposure->m_bActive)
            ++active;
    return active;
}

namespace
{
// An index brought into the list: below 0 the first entry, beyond the end
// the last; -1 for an empty list.
qsizetype ClampIndex(int i, qsizetype count)
{
    if (count <= 0)
        return -1;
    // For three entries, -1 gives 0 and 7 gives 2. The empty list is handled above because clamp
    // needs an upper bound not below the lower one.
    return std::clamp<qsizetype>(i, 0, count - 1);
}
} // namespace

QString CExposureSeries::GetFileName(int i) const
{
    const qsizetype index = ClampIndex(i, m_vecExposures.size());
    return index < 0 ? QString() : m_vecExposures[index]->m_sFileName;
}

// Hands out the exposure's own buffer, in preview or full size as the option says at the time of
// the call. The caller must match its dimensions to the same option and must not free it.
uint16_t *CExposureSeries::GetExposureBuffer(int i) const
{
    const qsizetype index = ClampIndex(i, m_vecExposures.size());
    if (index < 0)
        return nullptr;
    const CExposure *exposure = m_vecExposures[index];
    return UsePreviewBuffers() ? exposure->m_pusPreviewBuffer : exposure->m_pusBuffer;
}

uint16_t *CExposureSeries::GetAWeightBuffer(int i) const
{
    const qsizetype index = ClampIndex(i, m_vecExposures.size());
    if (index < 0)
        return nullptr;
    const CExposure *exposure = m_vecExposures[index];
    return UsePreviewBuffers() ? exposure->m_pusAWeightPreview : exposure->m_pusAWeight;
}

int16_t *CExposureSeries::GetMWeightBuffer(int i) const
{
    const qsizetype index = ClampIndex(i, m_vecExposures.size());
    if (index < 0)
        return nullptr;
    const CExposure *exposure = m_vecExposures[index];
    return UsePreviewBuffers() ? exposure->m_pusMWeightPreview : exposure->m_pusMWeight;
}

// --- Memory ---

bool CExposureSeries::CreateDummyBuffer()
{
    // Taken but never touched: its pages are never written.
    if (!m_pDummyBuffer)
        m_pDummyBuffer = MP_Malloc(kDummyBufferBytes);
    // Counted also when the request failed, so each call needs its ClearDummyBuffer. With nested
    // uses only the first takes memory and only the last release frees it.
    ++m_iDummyBufferUses;
    return m_pDummyBuffer != nullptr;
}

void CExposureSeries::ClearDummyBuffer()
{
    // Keeps a surplus call from driving the count below zero.
    if (m_iDummyBufferUses == 0)
        return;
    if (--m_iDummyBufferUses == 0) {
        std::free(m_pDummyBuffer);
        m_pDummyBuffer = nullptr;
    }
}

void CExposureSeries::RemoveFullSizeBuffer()
{
    // In full-size mode the buffer stays, since there the merge works in it.
    if (UsePreviewBuffers())
        FreeBuffer(m_pusBuffer);
}

void CExposureSeries::CreateLuminanceRGBFromMaster()
{
    // The factors come from the published settings, not from the master's pixels. If the sliders
    // are not set, the engine is not called and its present factors remain.
    const SSeriesSettings settings = SeriesSettings();
    if (settings.luminanceSlidersSet)
        MP_UI_SetLuminanzConvRGB(settings.luminanceRed, settings.luminanceGreen, settings.luminanceBlue);
}
