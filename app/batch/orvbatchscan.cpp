/*
 * Lists the files of a source folder and narrows that list by file type and name text. ListFiles
 * does the slow walk and can be cancelled; Filter works on its result without touching the disk,
 * so a changed filter needs no new walk. Both are free of widgets.
 */
#include "app/batch/orvbatchscan.h"

#include "model/exposureseries.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace BatchScan {

namespace {

struct SFamily
{
    unsigned int bit;
    const char *const *extensions;
    int count;
};

const char *const kJpeg[] = {".jpg", ".jpeg", ".jif"};
const char *const kTiff[] = {".tif", ".tiff", ".tif32"};
const char *const kHdr[] = {".exr", ".hdr", ".pfm"};
const char *const kRaw[] = {".dng", ".cr2", ".crw", ".raf", ".fff", ".3fr", ".iiq", ".kdc",
                            ".dcr", ".mrw", ".nef", ".nrw", ".nrf", ".orf", ".rw2", ".raw",
                            ".rwl", ".pef", ".x3f", ".srw", ".sr2", ".srf", ".arw"};
const char *const kPng[] = {".png"};
const char *const kOther[] = {".jp2", ".bmp", ".psd", ".pcx", ".tga", ".pcd", ".ppm",
                              ".koa", ".iff", ".lbm", ".pict", ".pct", ".pic", ".sgi"};

template <int N>
constexpr int Count(const char *const (&)[N])
{
    return N;
}

// Each row ties one mask bit to its extensions. Count takes the length from the array's type, so
// an extension added above is counted without further change. A file type in none of these arrays
// is not kept even with eALL.
const SFamily kFamilies[] = {
    {eJPEG, kJpeg, Count(kJpeg)}, {eTIFF, kTiff, Count(kTiff)}, {eHDR, kHdr, Count(kHdr)},
    {eRAW, kRaw, Count(kRaw)},    {ePNG, kPng, Count(kPng)},    {eOTHER, kOther, Count(kOther)},
};

std::function<void()> &LookHook()
{
    // One hook serves all walks and has no lock, so it is to be set while no walk runs.
    static std::function<void()> hook;
    return hook;
}

} // namespace

void SetLookHook(std::function<void()> hook)
{
    LookHook() = std::move(hook);
}

QStringList Extensions(unsigned int mask)
{
    QStringList extensions;
    for (const SFamily &family : kFamilies) {
        if (!(mask & family.bit))
            continue;
        for (int i = 0; i < family.count; ++i)
            extensions << QString::fromLatin1(family.extensions[i]);
    }
    return extensions;
}

std::optional<QStringList> ListFiles(const QString &folder, bool recursive, const std::function<bool()> &cancelled)
{
    QStringList paths;
    if (folder.isEmpty())
        return paths;
    int sinceTest = 0;
    auto walkEnded = [&]() {
        // The first 255 entries after a look pass without one. A walk over 600 entries looks at
        // the 256th and the 512th, and one over 200 never asks cancelled.
        if (++sinceTest < kEntriesPerCancelTest)
            return false;
        sinceTest = 0;
        if (LookHook())
            LookHook()();
        return cancelled && cancelled();
    };
    if (recursive) {
        // Without FollowSymlinks, and with links left out: the walk never
        // leaves the folder, and nothing outside it is listed.
        QDirIterator it(QFileInfo(folder).absoluteFilePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (walkEnded())
                return std::nullopt;
            const QFileInfo info = it.fileInfo();
            if (!info.isDir() && !info.isSymLink())
                paths << it.filePath();
        }
    } else {
        const QDir dir(folder);
        // The pattern takes names with a dot, and links are left out as in the recursive walk. The
        // folder is read in one go, before the first look.
        const QStringList names =
            dir.entryList(QStringList{QStringLiteral("*.*")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QString &name : names) {
            if (walkEnded())
                return std::nullopt;
            paths << folder + QLatin1Char('/') + name;
        }
    }
    // The order of both branches is settled here, so the order of the walk does not matter.
    std::sort(paths.begin(), paths.end(), &CExposureSeries::caseInsensitiveGreaterThan);
    return paths;
}

QStringList Filter(const QStringList &paths, unsigned int mask, const QString &filterText)
{
    const QStringList extensions = Extensions(mask);
    QStringList kept;
    for (const QString &path : paths) {
        const bool typed = std::any_of(extensions.cbegin(), extensions.cend(), [&path](const QString &extension) {
            return path.endsWith(extension, Qt::CaseInsensitive);
        });
        if (!typed)
            continue;
        if (!filterText.isEmpty()) {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            // Cutting at the last slash keeps folder names out of the match: "img" does not find
            // "/img/x.jpg". As the slash stays, "/img" finds the names that begin with it.
            const QString name = slash < 0 ? path : path.mid(slash);
            if (!name.contains(filterText, Qt::CaseInsensitive))
                continue;
        }
        kept << path;
    }
    return kept;
}

} // namespace BatchScan
