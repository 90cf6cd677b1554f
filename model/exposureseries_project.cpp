// The series as a project participant: its keys in the project file and the
// side files of its exposure (picture and manual weight map) in the project's
// data folder, and the single buffer files the series jobs write and read.

#include "model/exposureseries.h"

#include "helper/helper_buffers.h"
#include "engine/core/MP_calc_compress.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/inifile.h"
#include "model/alignmentthreads.h"
#include "model/imagefile/imagefile.h"
#include "model/modelprogress.h"
#include "model/serieshost.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{
constexpr unsigned int kSaveCategory = 9;
constexpr unsigned int kLoadCategory = 10;
// The largest picture a series holds (the loader's limit of 715.827882 MP):
// six bytes a pixel then still fit 32 bits.
constexpr std::uint64_t kMaxPixels = 715827882;

QString Tr(const char *text) { return QCoreApplication::translate("CExposureSeries", text); }

void Message(unsigned int category, const QString &text, unsigned int type)
{
    ModelProgress::AddMessage(category, text, type);
}

void Message(unsigned int category, const QString &text, unsigned int type, float progress)
{
    ModelProgress::AddMessage(category, text, type);
    ModelProgress::AddProgress(category, progress);
}

// " ... 1/n" after a translated step.
QString StepText(const QString &text, int index, int count)
{
    return text + QString(QStringLiteral(" ... %0/%1"))
                          .replace(QStringLiteral("%0"), QString::number(index))
                          .replace(QStringLiteral("%1"), QString::number(count));
}

bool KernelOutput() { return MP_UI_GetShowExecuteKernelOutput() != 0; }

void PrintHeading(const char *title)
{
    if (KernelOutput())
        std::printf("%s\n%s\n", std::string(61, '_').c_str(), title);
}

void PrintElapsed(double start, const char *what)
{
    if (KernelOutput())
        std::printf("%11.4f ms %s\n", MP_UI_GetActualTime() - start, what);
}

QString SideFile(const QString &folder, const char *format, int index)
{
    return folder + QDir::separator() + QString::asprintf(format, index);
}

// Why a file the project names cannot be read, for the user; empty when it
// is a regular file, or when it is missing and may be. A named pipe or a
// device in a file's place would block or feed the reader without end: it
// is never opened.
QString FileProblem(const QString &file, bool mayBeMissing)
{
    const QFileInfo info(file);
    if (file.isEmpty() || info.isFile())
        return QString();
    const QString name = QDir::toNativeSeparators(file);
    if (!info.exists() && !info.isSymLink())
        return mayBeMissing ? QString() : Tr("%1 fehlt.").arg(name);
    return Tr("%1 ist keine reguläre Datei.").arg(name);
}

QString ExposureKey(int index, const char *name)
{
    return QString::asprintf("Exposure%04i/", index) + QLatin1String(name);
}

unsigned int StoredSize(int side) { return static_cast<unsigned int>(std::max(side, 0)); }

// The side files of one save. Each file is replaced on its own, atomically,
// by its job; the files that were there before are kept under backup names
// (hard links, no copy) until every job succeeded, so that a failed save
// gives the folder back as it was, never a new picture beside an old map.
class CSideFileGuard
{
public:
    explicit CSideFileGuard(const QStringList &files)
    {
        for (const QString &file : files) {
            SFile entry{file, QString(), QFileInfo::exists(file)};
            if (entry.existed) {
                entry.backup = Keep(file);
                m_ready = m_ready && !entry.backup.isEmpty();
            }
            m_files.push_back(entry);
        }
    }

    // False when an old file could not be kept: the save must then not
    // begin, since a failure could not give that file back.
    bool Ready() const { return m_ready; }

    // Every job succeeded: the backups go.
    void Commit()
    {
        for (SFile &file : m_files) {
            if (!file.backup.isEmpty())
                QFile::remove(file.backup);
            file.backup.clear();
        }
        m_committed = true;
    }

    ~CSideFileGuard()
    {
        if (m_committed)
            return;
        for (const SFile &file : m_files) {
            if (!file.backup.isEmpty()) {
                // A file its job never replaced is still the backup's inode;
                // rename then leaves both names, and only the backup's goes.
                if (std::rename(QFile::encodeName(file.backup).constData(), QFile::encodeName(file.path).constData()) ==
                    0)
                    QFile::remove(file.backup);
            } else if (!file.existed)
                QFile::remove(file.path);
        }
    }

    CSideFileGuard(const CSideFileGuard &) = delete;
    CSideFileGuard &operator=(const CSideFileGuard &) = delete;

private:
    struct SFile
    {
        QString path;
        QString backup;
        bool existed;
    };

    // A second name for the file's present content; empty when none could be
    // made (the save then cannot give that file back after a failure).
    static QString Keep(const QString &path)
    {
        QTemporaryFile reserve(path + QStringLiteral(".XXXXXX.old"));
        if (!reserve.open())
            return QString();
        const QString name = reserve.fileName();
        reserve.close();
        reserve.remove();
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()) == 0)
            return name;
        // A file system without hard links: a copy serves as well.
        return QFile::copy(path, name) ? name : QString();
    }

    std::vector<SFile> m_files;
    bool m_ready = true;
    bool m_committed = false;
};

// The sizes and keys of a project, checked before anything is built from
// them.
struct SStoredSeries
{
    int count = 0;
    int width = 0;
    int height = 0;
    int previewWidth = 0;
    int previewHeight = 0;
    QString fileName;
    QString filePath;
    bool active = false;
    bool master = false;
    bool dark = false;
    bool flat = false;
    bool synthetic = false;
    float globalWeight = 0.0f;
    float exposureValue = 0.0f;
    float avgLuminance = 0.0f;
};

int ReadInt(const CIniFile &project, const QString &key)
{
    bool ok = false;
    const int value = project.Value(key).toInt(&ok);
    return ok ? value : 0;
}

float ReadFloat(const CIniFile &project, const QString &key, bool &finite)
{
    const float value = project.Value(key).toFloat();
    finite = finite && std::isfinite(value);
    return value;
}

bool ReadBool(const CIniFile &project, const QString &key) { return project.Value(key).toBool(); }

// The picture of a project comes from its side files; the path of the image
// it was loaded from is kept for the title, the metadata and a later reload,
// which open it. Only an absolute path is taken, and only one that names a
// regular file or nothing at all (the image may have been moved since): a
// named pipe or a device would block or never end when opened.
bool SourcePathAcceptable(const QString &path)
{
    if (path.isEmpty())
        return true;
    if (!QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    return !info.exists() || IsRegularFile(path);
}

// The exposure's keys of a project with at least one exposure; false when a
// value is one the series cannot hold.
bool ReadExposureKeys(const CIniFile &project, int index, SStoredSeries &stored)
{
    stored.fileName = project.Value(ExposureKey(index, "FileName")).toString();
    stored.filePath = project.Value(ExposureKey(index, "FilePath")).toString();
    stored.active = ReadBool(project, ExposureKey(index, "Active"));
    stored.master = ReadBool(project, ExposureKey(index, "Master"));
    stored.dark = project.Contains(ExposureKey(index, "Dark")) && ReadBool(project, ExposureKey(index, "Dark"));
    stored.flat = project.Contains(ExposureKey(index, "Flat")) && ReadBool(project, ExposureKey(index, "Flat"));
    stored.synthetic = ReadBool(project, ExposureKey(index, "Synthetic"));
    bool finite = true;
    stored.globalWeight = ReadFloat(project, ExposureKey(index, "GlobalWeight"), finite);
    stored.exposureValue = ReadFloat(project, ExposureKey(index, "ExposureValue"), finite);
    stored.avgLuminance = ReadFloat(project, ExposureKey(index, "AvgLuminance"), finite);
    // The sole exposure of a series is its loaded image: a synthetic one would
    // be derived from a master that is not there (by reading the file its
    // path names), an inactive one would leave nothing to merge.
    return finite && stored.active && !stored.synthetic && SourcePathAcceptable(stored.filePath);
}

// A stored preview scaling factor the engine can work with: the preview is
// at most as large as the picture and not empty.
bool UsableScalingFactor(const QVariant &value, float &factor)
{
    bool ok = false;
    factor = value.toFloat(&ok);
    return ok && std::isfinite(factor) && factor > 0.0f && factor <= 1.0f;
}

// Full size inside the series' limits; the preview size is then the one the
// engine's preview rule gives (it also sets the engine's scaling factor).
bool CheckSizes(SStoredSeries &stored)
{
    if (stored.width <= 0 || stored.height <= 0 || stored.previewWidth <= 0 || stored.previewHeight <= 0)
        return false;
    if (static_cast<std::uint64_t>(stored.width) * static_cast<std::uint64_t>(stored.height) > kMaxPixels)
        return false;
    float previewWidth = 0.0f;
    float previewHeight = 0.0f;
    MP_UI_calcPreviewResolution(&previewWidth, &previewHeight, nullptr, static_cast<float>(stored.width),
                                static_cast<float>(stored.height), MP_UI_GetPreviewSize());
    stored.previewWidth = static_cast<int>(previewWidth);
    stored.previewHeight = static_cast<int>(previewHeight);
    return stored.previewWidth > 0 && stored.previewHeight > 0;
}

// A coding of the picture files that the engine can undo.
bool KnownSaveMode(int flags)
{
    constexpr int kStages = MP_COMPRESS_BYTEPLANES | MP_COMPRESS_DELTA | MP_COMPRESS_DCT | MP_COMPRESS_DCTGROUPED;
    return flags >= 0 && (flags & ~kStages) == 0;
}

} // namespace

// ---------------------------------------------------------------------------

bool CExposureSeries::SaveDataBuffer(const char *data, unsigned length, const QString &path)
{
    return !Helper::WriteBufferFile(path, reinterpret_cast<const unsigned char *>(data), length);
}

bool CExposureSeries::LoadDataBuffer(char *data, unsigned length, const QString &path)
{
    return !Helper::ReadBufferFile(path, reinterpret_cast<unsigned char *>(data), length);
}

bool CExposureSeries::SaveProject(CIniFile &project, const QString &folder) const
{
    const double start = MP_UI_GetActualTime();
    Message(kSaveCategory, Tr("Speichere Projektdatei."), ModelProgress::kNormal);

    // The keys go into the project only once the side files they describe
    // are in place: a project whose keys name a picture its files do not
    // hold could not be opened again.
    const int count = static_cast<int>(m_vecExposures.size());
    QList<std::pair<QString, QVariant>> keys{
        {QStringLiteral("ExposureSeries/Size"), static_cast<unsigned int>(count)},
        {QStringLiteral("ExposureSeries/Width"), StoredSize(m_iWidth)},
        {QStringLiteral("ExposureSeries/Height"), StoredSize(m_iHeight)},
        {QStringLiteral("ExposureSeries/WidthPrev"), StoredSize(m_iPreviewWidth)},
        {QStringLiteral("ExposureSeries/HeightPrev"), StoredSize(m_iPreviewHeight)},
        {QStringLiteral("ExposureSeries/ScalingFactor"), MP_UI_GetPreviewScalingFactor()},
    };

    PrintHeading("Save Project");
    MP_ClearBuffer();

    const QString pictureFile = SideFile(folder, "CMap%04i.dat", 0);
    const QString mapFile = SideFile(folder, "MWMap%04i.dat", 0);
    const CExposure *exposure = count > 0 ? m_vecExposures.first() : nullptr;

    // Files this save does not write any more; they go only once the save
    // succeeded.
    QStringList stale;
    QStringList written;
    if (!exposure) {
        stale << pictureFile << mapFile;
    } else {
        if (exposure->m_bSynthetic)
            stale << pictureFile;
        else
            written << pictureFile;
        written << mapFile;
    }

    const QString error = Tr("Dateifehler:") + QLatin1Char(' ') + Tr("Eine Datei konnte nicht geschrieben werden");
    bool failed = false;
    {
        CSideFileGuard guard(written);
        CAlignmentScheduler scheduler;
        if (!guard.Ready()) {
            // Without a second name for an old file a failed save could not
            // give it back: nothing is written.
            failed = true;
            Message(kSaveCategory, error, ModelProgress::kError);
        } else if (exposure) {
            // The path is stored absolute: a project is only opened with
            // one, whatever folder the program runs in then.
            const QString path = exposure->m_sFilePath.isEmpty() || QDir::isAbsolutePath(exposure->m_sFilePath)
                                     ? exposure->m_sFilePath
                                     : QFileInfo(exposure->m_sFilePath).absoluteFilePath();
            keys.append({ExposureKey(0, "FileName"), exposure->m_sFileName});
            keys.append({ExposureKey(0, "FilePath"), path});
            keys.append({ExposureKey(0, "Active"), exposure->m_bActive});
            keys.append({ExposureKey(0, "Master"), exposure->m_bMaster});
            keys.append({ExposureKey(0, "Dark"), exposure->m_bDark});
            keys.append({ExposureKey(0, "Flat"), exposure->m_bFlat});
            keys.append({ExposureKey(0, "Synthetic"), exposure->m_bSynthetic});
            keys.append({ExposureKey(0, "GlobalWeight"), exposure->m_fGlobalWeight});
            keys.append({ExposureKey(0, "ExposureValue"), exposure->m_fExposureValue});
            keys.append({ExposureKey(0, "AvgLuminance"), exposure->m_fAvgLuminance});

            if (CAlignmentThread *job = scheduler.Enqueue(eSAVE_EXPOSURE)) {
                // The job reads the exposure only; the picture is coded in a
                // buffer of its own.
                job->m_pExposure = const_cast<CExposure *>(exposure);
                job->m_strFileName = pictureFile;
                job->m_strFileName2 = mapFile;
            } else {
                failed = true;
                Message(kSaveCategory, error, ModelProgress::kError);
            }
            Message(kSaveCategory, StepText(Tr("Belichtungsreihenbild wird komprimiert"), 1, count),
                    ModelProgress::kNormal, 0.75f / static_cast<float>(count));
        }

        if (!failed) {
            Message(kSaveCategory, Tr("Bitte Geduld"), ModelProgress::kWarning);
            scheduler.Process();
        }
        for (const CAlignmentThread *job : scheduler.m_vecThreads) {
            if (job->m_iResult != 0) {
                Message(kSaveCategory, error, ModelProgress::kError);
                failed = true;
            }
        }
        if (!failed)
            guard.Commit();
    }

    if (!failed) {
        for (const auto &[key, value] : std::as_const(keys))
            project.SetValue(key, value);
        for (const QString &file : stale)
            QFile::remove(file);
        Message(kSaveCategory, Tr("Projekt gespeichert"), ModelProgress::kNormal);
    }
    PrintElapsed(start, "Save Project time");
    return !failed;
}

void CExposureSeries::LoadProject(const CIniFile &project, const QString &folder)
{
    const double start = MP_UI_GetActualTime();
    Message(kLoadCategory, Tr("Lade Projektdatei."), ModelProgress::kNormal);

    SStoredSeries stored;
    stored.count = ReadInt(project, QStringLiteral("ExposureSeries/Size"));
    stored.width = ReadInt(project, QStringLiteral("ExposureSeries/Width"));
    stored.height = ReadInt(project, QStringLiteral("ExposureSeries/Height"));
    stored.previewWidth = ReadInt(project, QStringLiteral("ExposureSeries/WidthPrev"));
    stored.previewHeight = ReadInt(project, QStringLiteral("ExposureSeries/HeightPrev"));
    // A factor of 0, above 1 or not a number would size previews and
    // kernel radii from nothing; such a value leaves the engine's own.
    const float previousScaling = MP_UI_GetPreviewScalingFactor();
    float scaling = previousScaling;
    if (UsableScalingFactor(project.Value(QStringLiteral("ExposureSeries/ScalingFactor")), scaling))
        MP_UI_SetPreviewScalingFactor(scaling);

    PrintHeading("Load Project");
    MP_ClearBuffer();

    const int previous[4] = {m_iWidth, m_iHeight, m_iPreviewWidth, m_iPreviewHeight};
    // Whatever went wrong, the series ends empty, keeps its sizes and says
    // so, and the engine keeps the preview scale of the picture it had.
    auto refuse = [&] {
        MP_UI_SetPreviewScalingFactor(previousScaling);
        for (CExposure *exposure : std::as_const(m_vecExposures)) {
            if (exposure == m_pMaster)
                m_pMaster = nullptr;
            delete exposure;
        }
        m_vecExposures.clear();
        m_iWidth = previous[0];
        m_iHeight = previous[1];
        m_iPreviewWidth = previous[2];
        m_iPreviewHeight = previous[3];
        Message(kLoadCategory, Tr("Projekt could not be loaded"), ModelProgress::kError);
    };

    const int count = std::max(stored.count, 0);
    const QString pictureFile = SideFile(folder, "CMap%04i.dat", 0);
    const QString mapFile = SideFile(folder, "MWMap%04i.dat", 0);
    if (count > 0) {
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(std::max(stored.width, 0)) * static_cast<std::uint64_t>(std::max(stored.height, 0));
        // Everything the side files must match is checked before a buffer is
        // sized from the keys.
        // The file at fault is named: the side files, and the photo the
        // exposure came from (which may be gone, but must not be a pipe).
        QString problem = FileProblem(pictureFile, false);
        if (problem.isEmpty())
            problem = FileProblem(mapFile, false);
        if (problem.isEmpty())
            problem = FileProblem(project.Value(ExposureKey(0, "FilePath")).toString(), true);
        if (!problem.isEmpty()) {
            refuse();
            Message(kLoadCategory, problem, ModelProgress::kError);
            return;
        }
        if (!CheckSizes(stored) || !ReadExposureKeys(project, 0, stored) ||
            !KnownSaveMode(SeriesSettings().bufferCodingFlags) ||
            Helper::ProbeBufferFile(pictureFile, static_cast<qint64>(pixels * 6)) == Helper::EBufferFileForm::eNONE ||
            Helper::ProbeBufferFile(mapFile, static_cast<qint64>(pixels * 2)) == Helper::EBufferFileForm::eNONE) {
            refuse();
            return;
        }

        m_iWidth = stored.width;
        m_iHeight = stored.height;
        m_iPreviewWidth = stored.previewWidth;
        m_iPreviewHeight = stored.previewHeight;

        auto *exposure = new CExposure;
        m_vecExposures.append(exposure);
        exposure->m_sFileName = stored.fileName;
        exposure->m_sFilePath = stored.filePath;
        exposure->m_bActive = stored.active;
        exposure->m_bMaster = stored.master;
        exposure->m_bDark = stored.dark;
        exposure->m_bFlat = stored.flat;
        exposure->m_bSynthetic = stored.synthetic;
        exposure->m_fGlobalWeight = stored.globalWeight;
        exposure->m_fExposureValue = stored.exposureValue;
        exposure->m_fAvgLuminance = stored.avgLuminance;
        exposure->m_iWidth = m_iWidth;
        exposure->m_iHeight = m_iHeight;
        exposure->m_iPreviewWidth = m_iPreviewWidth;
        exposure->m_iPreviewHeight = m_iPreviewHeight;
        if (!exposure->CreateBuffer()) {
            refuse();
            return;
        }
        exposure->ClearBuffer();
        if (exposure->m_bMaster)
            m_pMaster = exposure;
    }

    {
        CAlignmentScheduler scheduler;
        if (count > 0) {
            CAlignmentThread *job = scheduler.Enqueue(eLOAD_EXPOSURE);
            if (!job) {
                refuse();
                return;
            }
            job->m_pExposure = m_vecExposures.first();
            job->m_strFileName = pictureFile;
            job->m_strFileName2 = mapFile;
            Message(kLoadCategory, StepText(Tr("Belichtungsreihenbild wird dekomprimiert"), 1, count),
                    ModelProgress::kNormal, 0.8f / static_cast<float>(count));
        }
        Message(kLoadCategory, Tr("Bitte Geduld"), ModelProgress::kWarning);
        scheduler.Process();
        for (const CAlignmentThread *job : scheduler.m_vecThreads) {
            if (job->m_iResult != 0) {
                refuse();
                return;
            }
        }
    }

    Message(kLoadCategory, Tr("Erzeuge Previewbilder"), ModelProgress::kNormal, 0.8f);
    PrintElapsed(start, "time for Load");
    {
        CAlignmentScheduler scheduler;
        for (CExposure *exposure : std::as_const(m_vecExposures)) {
            if (CAlignmentThread *job = scheduler.Enqueue(eBUILD_PREVIEW_LOADED))
                job->m_pExposure = exposure;
        }
        scheduler.Process();
    }

    Message(kLoadCategory, Tr("Erzeuge synthetische Bilder"), ModelProgress::kNormal, 0.92f);
    UpdateSynthetics();
    Message(kLoadCategory, Tr("Projekt geladen"), ModelProgress::kNormal, 1.0f);
    PrintElapsed(start, "Zoom Previews");
}
