// Turning, flipping, mirroring and cropping the whole series (one job per
// exposure, then the series' own sizes and buffers), and the base name of the
// result file.

#include "model/exposureseries.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/alignmentthreads.h"
#include "model/serieshost.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
// Runs one job of the kind per exposure, in list order, and waits for all.
void RunPerExposure(const QVector<CExposure *> &exposures, EAlignmentType type, int x0 = 0, int y0 = 0, int x1 = 0,
                    int y1 = 0)
{
    // The scheduler lives only for this call, so each operation on the series collects its own set
    // of jobs and finishes them before the caller changes the series' sizes.
    CAlignmentScheduler scheduler;
    for (CExposure *exposure : exposures) {
        CAlignmentThread *job = scheduler.Enqueue(type);
        if (!job)
            continue;
        job->m_pExposure = exposure;
        // Only Resize passes a rectangle; the turns and mirrorings leave all four values at 0.
        job->m_iX0 = x0;
        job->m_iY0 = y0;
        job->m_iX1 = x1;
        job->m_iY1 = y1;
    }
    scheduler.Process();
}

// start is an earlier MP_UI_GetActualTime() reading, and the line is printed only while kernel
// output is switched on.
void PrintElapsed(double start, const char *what)
{
    if (MP_UI_GetShowExecuteKernelOutput() != 0)
        std::printf("%11.4f ms %s\n", MP_UI_GetActualTime() - start, what);
}
} // namespace

int CExposureSeries::RotateRight()
{
    const double start = MP_UI_GetActualTime();
    MP_ClearBuffer();
    RunPerExposure(m_vecExposures, eROTATE_RIGHT);
    // A quarter turn exchanges the sides, so 6000 x 4000 becomes 4000 x 6000. The pixel count
    // stays the same, which is why no buffer is reallocated here, unlike in Resize.
    std::swap(m_iWidth, m_iHeight);
    std::swap(m_iPreviewWidth, m_iPreviewHeight);
    PrintElapsed(start, "RotateRight");
    return 0;
}

int CExposureSeries::RotateLeft()
{
    const double start = MP_UI_GetActualTime();
    MP_ClearBuffer();
    RunPerExposure(m_vecExposures, eROTATE_LEFT);
    std::swap(m_iWidth, m_iHeight);
    std::swap(m_iPreviewWidth, m_iPreviewHeight);
    PrintElapsed(start, "RotateLeft");
    return 0;
}

int CExposureSeries::Flip()
{
    const double start = MP_UI_GetActualTime();
    MP_ClearBuffer();
    // The sides keep their lengths, so the series' own sizes need no update.
    RunPerExposure(m_vecExposures, eFLIP);
    PrintElapsed(start, "Flip");
    return 0;
}

int CExposureSeries::Mirror()
{
    const double start = MP_UI_GetActualTime();
    MP_ClearBuffer();
    RunPerExposure(m_vecExposures, eMIRROR);
    PrintElapsed(start, "Mirror");
    return 0;
}

// Crops every exposure to the rectangle, right and bottom excluded, then brings the series' sizes
// and buffers in line. The flag only selects the kind of job. Returns 0, or -1 with nothing
// changed when no area is left.
int CExposureSeries::Resize(int x0, int y0, int x1, int y1, bool flag)
{
    // The crop dialog and the alignment hand rectangles in full-size pixels;
    // whatever lies outside the picture is cut off, and a rectangle with no
    // area leaves everything as it is.
    const int width = std::max(m_iWidth, 0);
    const int height = std::max(m_iHeight, 0);
    // The left and top edges come first because they are the lower bounds for right and bottom. At
    // width 6000, -20 to 6100 becomes 0 to 6000, while 7000 to 8000 collapses to 6000 to 6000 and
    // is refused below, as is a reversed rectangle.
    x0 = std::clamp(x0, 0, width);
    y0 = std::clamp(y0, 0, height);
    x1 = std::clamp(x1, x0, width);
    y1 = std::clamp(y1, y0, height);
    if (x1 <= x0 || y1 <= y0)
        return -1;

    const double start = MP_UI_GetActualTime();
    MP_ClearBuffer();
    RunPerExposure(m_vecExposures, flag ? eRESIZE_PREVIEW : eRESIZE, x0, y0, x1, y1);

    m_iWidth = x1 - x0;
    m_iHeight = y1 - y0;
    // The result's contents are undefined until the next merge.
    if (m_pusBuffer) {
        // A buffer is replaced only if there was one, so a series without a result stays without
        // one.
        FreeBuffer(m_pusBuffer);
        m_pusBuffer = AllocatePicture(m_iWidth, m_iHeight, 3);
    }
    // The shared display buffer only ever grows: other picture holders may
    // still render larger pictures into it.
    DisplayBuffer(PixelCount(m_iWidth, m_iHeight));

    // The preview size follows from the new full size, so m_iWidth and m_iHeight must be set by
    // now. Fractions are cut off.
    float previewWidth = 0.0f;
    float previewHeight = 0.0f;
    MP_UI_calcPreviewResolution(&previewWidth, &previewHeight, nullptr, static_cast<float>(m_iWidth),
                                static_cast<float>(m_iHeight), MP_UI_GetPreviewSize());
    m_iPreviewWidth = static_cast<int>(previewWidth);
    m_iPreviewHeight = static_cast<int>(previewHeight);
    if (m_pusPreviewBuffer) {
        FreeBuffer(m_pusPreviewBuffer);
        m_pusPreviewBuffer = AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 3);
    }

    if (MP_UI_GetShowExecuteKernelOutput() != 0)
        std::printf("CExposureSeries::Resize: %.4f ms\n", MP_UI_GetActualTime() - start);
    return 0;
}

// Names that differ only in case count as equal, and the stable sort then keeps them in list
// order.
bool CExposureSeries::caseInsensitiveLessThan(const QString &a, const QString &b)
{
    return a.toLower() < b.toLower();
}

bool CExposureSeries::caseInsensitiveGreaterThan(const QString &a, const QString &b)
{
    return a.toLower() > b.toLower();
}

// Joins the sorted names without extensions, each after the first cut by the prefix they all
// share: IMG_1001, IMG_1002 and IMG_1003 give IMG_1001_2_3.
QString CExposureSeries::GetMergedFilename(int maxLength, bool) const
{
    QStringList names;
    for (const CExposure *exposure : m_vecExposures) {
        if (!exposure || exposure->m_bSynthetic)
            continue;
        const QString &name = exposure->m_sFileName;
        // Only the last dot starts the extension, so a.b.tif gives a.b.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        names << (dot < 0 ? name : name.left(dot));
    }
    // Nothing loaded, nothing to name.
    if (names.isEmpty())
        return QString();

    // With this source application the order is reversed, so the last name leads the result.
    const bool descending = SeriesSettings().sourceApplication == QLatin1String("Lightroom");
    std::stable_sort(names.begin(), names.end(), descending ? caseInsensitiveGreaterThan : caseInsensitiveLessThan);

    qsizetype shortest = names.first().size();
    for (const QString &name : std::as_const(names))
        shortest = std::min(shortest, name.size());
    qsizetype common = 0;
    // The prefix grows by one character until a name differs. The comparison respects case, unlike
    // the sort: IMG_1 and img_2 share nothing and both stay whole.
    for (qsizetype length = 1; length <= shortest; ++length) {
        const QStringView prefix = QStringView(names.first()).left(length);
        const bool shared = std::all_of(names.cbegin(), names.cend(),
                                        [&](const QString &name) { return QStringView(name).left(length) == prefix; });
        if (!shared)
            break;
        common = length;
    }
    // The first name keeps the prefix for all the others.
    for (qsizetype i = 1; i < names.size(); ++i)
        names[i] = names[i].mid(common);

    QString result = names.join(QLatin1Char('_'));
    // maxLength chooses the form and does not cut the text: five names shorten to first, second
    // and last, as in IMG_1001_2___5.
    if (result.size() > maxLength) {
        result = names.first();
        if (names.size() >= 2)
            result += QLatin1Char('_') + names.at(1);
        if (names.size() >= 3)
            result += QStringLiteral("___") + names.last();
    }
    return result;
}
