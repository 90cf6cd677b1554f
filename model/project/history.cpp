/*
 * Keeps a folder of small INI files, one for each processed result or saved project, and answers
 * questions about them by reading the files again on each call. CreateEntry picks a number from
 * the directory listing, writes the entry, lets the caller write the thumbnail, then runs the
 * duplicate rule and the pruning, which both work from the files on disk. All reading goes through
 * CEntryFile, which turns missing or damaged keys into defaults, and IsValid decides which entries
 * are listed and which count towards the limits. The object's only state is the folder name, so
 * the ascending list from EntryNumbers is what numbering, pruning and listing depend on.
 */
#include "model/project/history.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/imagefile/imagefile.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>

namespace {

const QString kIndexKey = QStringLiteral("Index");
const QString kIsProjectKey = QStringLiteral("IsProject");
const QString kProjectPathKey = QStringLiteral("ProjectPath");
const QString kDateKey = QStringLiteral("Date");
const QString kTimeKey = QStringLiteral("Time");
const QString kNumberOfDayKey = QStringLiteral("NumberOfDay");
const QString kProductFamilyKey = QStringLiteral("ProductFamily");
const QString kImagesKey = QStringLiteral("Images");
const QString kCameraDataKey = QStringLiteral("CameraData");
const QString kWidthKey = QStringLiteral("Width");
const QString kHeightKey = QStringLiteral("Height");

// Key of image k, counted from 0 and padded to five digits: 3 gives "ImagePath_00003". The writer
// and all readers must build it here, or the paths are not found again.
QString ImagePathKey(int k)
{
    return QStringLiteral("ImagePath_%1").arg(k, 5, 10, QLatin1Char('0'));
}

// Pads n to nine digits, so 42 becomes "000000042". The width is a minimum: a ten-digit number is
// written in full.
QString Numbered(const char *pattern, int n)
{
    return QString::fromLatin1(pattern).arg(n, 9, 10, QLatin1Char('0'));
}

// One entry file as read. A file that is missing or cannot be read has no
// keys and so reads as all defaults.
class CEntryFile
{
public:
    explicit CEntryFile(const QString &path)
    {
        if (QFileInfo(path).isFile())
            (void)m_file.Read(path);
    }

    bool Contains(const QString &key) const { return m_file.Contains(key); }

    // A text with commas that was not quoted reads back as a list.
    QString Text(const QString &key) const
    {
        const QVariant value = m_file.Value(key);
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList().join(QLatin1Char(','));
        return value.toString();
    }

    // Tells a missing key from an unreadable one: without the key the caller's default comes back,
    // but a value that is present and no number gives 0. So a missing width reads as -1 and the
    // text "abc" as 0.
    int Int(const QString &key, int missing) const
    {
        if (!Contains(key))
            return missing;
        bool ok = false;
        const int value = Text(key).trimmed().toInt(&ok);
        return ok ? value : 0;
    }

    // Only the word "true", in either case, counts. A missing key reads as an empty text and so as
    // false, and so does "1".
    bool Bool(const QString &key) const
    {
        return Text(key).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }

    // "Images" bounded by what the file can name: no entry holds more paths
    // than keys, so a damaged count never sizes a list or a loop.
    int BoundedImages(int missing) const
    {
        const int images = Int(kImagesKey, missing);
        // With 12 keys in the file, a stored count of 2000000000 becomes 12 and a negative one 0.
        // The bound counts every key, not just the image paths, so a caller can still ask for a
        // path that is not there and gets an empty text.
        return std::clamp(images, 0, int(m_file.Keys().size()));
    }

private:
    CIniFile m_file;
};

bool RemoveFile(const QString &path)
{
    // Only a regular file (or a link, which is removed itself) of that name.
    const QFileInfo info(path);
    // isFile() follows links and is false for a link whose target is gone; the second test lets
    // such a link be removed too.
    if (!info.isFile() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

// The validity test on an entry as read.
bool IsValid(const CEntryFile &entry)
{
    if (!entry.Contains(kIsProjectKey))
        return false;
    if (!entry.Contains(kProductFamilyKey) || entry.Int(kProductFamilyKey, 0) != CHistory::kProductFamily)
        return false;
    // A project entry stands or falls with its project file; image paths it may also hold are not
    // looked at.
    if (entry.Bool(kIsProjectKey)) {
        if (!entry.Contains(kProjectPathKey))
            return false;
        const QString project = entry.Text(kProjectPathKey);
        return !project.isEmpty() && QFileInfo(project).isFile();
    }
    if (!entry.Contains(kImagesKey))
        return false;
    const int images = entry.Int(kImagesKey, 0);
    for (int k = 0; k < images; ++k) {
        // Stops at the first missing key, so a damaged count costs nothing.
        const QString key = ImagePathKey(k);
        if (!entry.Contains(key))
            return false;
        const QString path = entry.Text(key);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return false;
    }
    return true;
}

bool KernelOutput()
{
    return MP_UI_GetShowExecuteKernelOutput() != 0;
}

} // namespace

CHistory::CHistory(QString folder)
    : m_strFolder(std::move(folder))
{
    // The path methods simply append file names to the folder, so the separator has to be there.
    if (!m_strFolder.endsWith(QLatin1Char('/')))
        m_strFolder += QLatin1Char('/');
}

QString CHistory::EntryPath(int n) const
{
    return m_strFolder + Numbered("hist_%1.ini", n);
}

QString CHistory::ThumbnailPath(int n) const
{
    return m_strFolder + Numbered("image_%1.png", n);
}

QString CHistory::ThumbnailWriterPath(int n) const
{
    return m_strFolder + Numbered("image_%1.pn8", n);
}

QString CHistory::IndexPath() const
{
    return m_strFolder + QStringLiteral("index.ini");
}

int CHistory::EntryNumber(const QString &fileName)
{
    // Nine digits is the padded width, ten the length of the largest int, 2147483647. Together
    // with the leading zero test below, each number has exactly one accepted name, the one
    // EntryPath builds: "hist_000000042.ini" gives 42, "hist_0000000042.ini" gives 0.
    static const QRegularExpression pattern(QStringLiteral("^hist_([0-9]{9,10})\\.ini$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    // Ten digits can reach 9999999999, which an int cannot hold, so the range is tested in 64 bits
    // before the value is narrowed.
    const qint64 n = match.captured(1).toLongLong(&ok);
    // The writer pads to nine digits; a longer name is only ours without
    // leading zeros.
    if (!ok || n < 1 || n > std::numeric_limits<int>::max()
        || (match.capturedLength(1) > 9 && match.captured(1).startsWith(QLatin1Char('0'))))
        return 0;
    return int(n);
}

std::vector<int> CHistory::EntryNumbers() const
{
    std::vector<int> numbers;
    const QDir dir(m_strFolder);
    // The wildcard is only a first sieve; EntryNumber decides on the exact name.
    const QStringList names =
        dir.entryList(QStringList{QStringLiteral("hist_*.ini")}, QDir::Files | QDir::Hidden | QDir::System);
    numbers.reserve(size_t(names.size()));
    for (const QString &name : names) {
        const int n = EntryNumber(name);
        // QDir::System also lists broken links and special files, which isFile() drops here.
        if (n > 0 && QFileInfo(dir.filePath(name)).isFile())
            numbers.push_back(n);
    }
    // Callers rely on this order: the last number is taken as the newest and pruning starts at the
    // front. Sorting by name would not do, as "hist_1000000000.ini" comes before
    // "hist_999999999.ini".
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

int CHistory::GetIndex() const
{
    const std::vector<int> numbers = EntryNumbers();
    return numbers.empty() ? 0 : numbers.back();
}

int CHistory::StoredIndex() const
{
    CEntryFile file(IndexPath());
    return file.Int(kIndexKey, 0);
}

bool CHistory::SetIndex(int n) const
{
    // Starts from an empty file object, so nothing of an earlier index file is carried over.
    CIniFile file;
    file.SetValue(kIndexKey, n);
    return file.Write(IndexPath());
}

int CHistory::CreateEntry(const SEntry &entry, const std::function<void(const QString &)> &writeThumbnail)
{
    if (!QDir().mkpath(m_strFolder))
        return 0;
    const std::vector<int> numbers = EntryNumbers();
    // Tested first because adding 1 to the largest int would overflow.
    const bool atTheTop = !numbers.empty() && numbers.back() == std::numeric_limits<int>::max();
    int n = numbers.empty() || atTheTop ? 1 : numbers.back() + 1;
    // An entry at the largest number (put there by another hand) leaves no
    // number above it: the lowest free one serves instead.
    if (atTheTop) {
        n = 1;
        // Walks the sorted numbers until one does not match the count. With 1, 2, 4 and 2147483647
        // taken, n goes from 1 to 3 and stops at 4, so 3 is used. The second test ends the walk
        // before n could overflow.
        for (const int taken : numbers) {
            if (taken != n || n == std::numeric_limits<int>::max())
                break;
            ++n;
        }
        if (n == std::numeric_limits<int>::max())
            return 0;
    }
    (void)SetIndex(n);

    CIniFile file;
    file.SetValue(kIsProjectKey, entry.isProject);
    if (entry.isProject)
        file.SetValue(kProjectPathKey, entry.projectPath);
    file.SetValue(kDateKey, entry.date);
    file.SetValue(kTimeKey, entry.time);
    file.SetValue(kNumberOfDayKey, entry.julianDay);
    file.SetValue(kProductFamilyKey, kProductFamily);
    // Without a document no "Images" key is written at all. A project entry is still valid then,
    // while an image entry fails IsValid.
    if (entry.hasDocument) {
        for (int k = 0; k < entry.imagePaths.size(); ++k)
            file.SetValue(ImagePathKey(k), entry.imagePaths.at(k));
        file.SetValue(kImagesKey, int(entry.imagePaths.size()));
        if (entry.hasMaster) {
            file.SetValue(kCameraDataKey, entry.cameraData);
            file.SetValue(kWidthKey, entry.width);
            file.SetValue(kHeightKey, entry.height);
        }
    }
    // "Index" has already been stored at this point. If this write fails it names a number without
    // an entry, which does no harm to numbering, since GetIndex and the next CreateEntry go by the
    // files.
    if (!file.Write(EntryPath(n)))
        return 0;

    if (writeThumbnail)
        writeThumbnail(ThumbnailWriterPath(n));

    // The entry is complete on disk before the rules read it.
    RemoveDoubleEntries(n);
    // Runs after the duplicates are gone, so that they do not take up places within the limits.
    CleanupEntries();
    return n;
}

// Compares the stored texts only and never looks at the named files. Entry n itself is read from
// disk like the others, so it must have been written before.
void CHistory::RemoveDoubleEntries(int n) const
{
    const CEntryFile reference(EntryPath(n));
    const bool isProject = reference.Bool(kIsProjectKey);
    const int images = reference.BoundedImages(0);
    const QString projectPath = reference.Text(kProjectPathKey);
    QStringList paths;
    for (int k = 0; k < images; ++k)
        paths.append(reference.Text(ImagePathKey(k)));

    for (const int other : EntryNumbers()) {
        if (other == n)
            continue;
        const CEntryFile entry(EntryPath(other));
        // The other entry's count is taken as stored, while the reference count is bounded. An
        // entry whose count is larger than its file can hold therefore never matches and is kept.
        if (entry.Bool(kIsProjectKey) != isProject || entry.Int(kImagesKey, 0) != images
            || entry.Text(kProjectPathKey) != projectPath)
            continue;
        bool same = true;
        // Paths are compared by position: the same images in another order make a different entry.
        for (int k = 0; k < images && same; ++k)
            same = entry.Text(ImagePathKey(k)) == paths.at(k);
        // The thumbnail goes with its entry: nothing else would ever show
        // or remove it.
        if (same)
            RemoveEntry(other, false);
    }
}

// Failed deletions are ignored. An entry file that could not be deleted turns up in the next
// listing and is judged again by the next cleanup.
void CHistory::RemoveEntry(int n, bool report) const
{
    if (report) {
        std::cout << "Remove: " << EntryPath(n).toStdString() << std::endl;
        std::cout << "Remove: " << ThumbnailPath(n).toStdString() << std::endl;
    }
    (void)RemoveFile(EntryPath(n));
    (void)RemoveFile(ThumbnailPath(n));
}

void CHistory::CleanupEntries() const
{
    const std::string line(63, '-');
    if (KernelOutput())
        std::cout << line << std::endl << "CleanupHistoryEntries" << std::endl;

    // One pass over the entries: each file is read once.
    std::vector<int> projects, images, invalidProjects, invalidImages;
    // Ascending numbers go in, so each of the four lists is ascending as well, which prune needs.
    for (const int n : EntryNumbers()) {
        const CEntryFile entry(EntryPath(n));
        const bool project = entry.Bool(kIsProjectKey);
        // An entry that cannot be read has no "IsProject" key, reads as no project and so lands
        // among the invalid images.
        if (IsValid(entry))
            (project ? projects : images).push_back(n);
        else
            (project ? invalidProjects : invalidImages).push_back(n);
    }

    // These two counts are printed whatever the kernel output setting says, and are taken before
    // anything is pruned.
    std::cout << "Project entries found: " << projects.size() << " - " << kProjectLimit << " allowed" << std::endl;
    std::cout << "Image entries found: " << images.size() << " - " << kImageLimit << " allowed" << std::endl;

    auto prune = [this](std::vector<int> &valid, const std::vector<int> &invalid, size_t limit) {
        if (valid.size() > limit) {
            // With 103 valid projects and a limit of 100 the excess is 3, and the three lowest
            // numbers at the front go.
            const size_t excess = valid.size() - limit;
            for (size_t i = 0; i < excess; ++i)
                RemoveEntry(valid[i], true);
            valid.erase(valid.begin(), valid.begin() + std::ptrdiff_t(excess));
        }
        // An invalid entry with a full list of entries of its kind newer
        // than itself, valid or not, would be gone by now had they all
        // stayed valid: it cannot come back among the kept ones. Without
        // this it would stay for ever, and a folder of thousands of them
        // would be read again after every load.
        size_t newer = 0;
        auto validIt = valid.rbegin();
        // Merges both lists from the newest down, so each is walked once. With a limit of 3, valid
        // 5, 8, 9 and invalid 2, 6, 7: entry 7 has two newer ones (9, 8) and stays; 6 has three,
        // counting 7, and goes; 2 has five and goes.
        for (auto it = invalid.rbegin(); it != invalid.rend(); ++it) {
            while (validIt != valid.rend() && *validIt > *it) {
                ++validIt;
                ++newer;
            }
            if (newer >= limit)
                RemoveEntry(*it, true);
            ++newer;
        }
    };
    // Each kind has its own limit, so a long run of image entries never pushes out a project.
    prune(projects, invalidProjects, size_t(kProjectLimit));
    prune(images, invalidImages, size_t(kImageLimit));

    if (KernelOutput())
        std::cout << line << std::endl;
}

void CHistory::ClearAll() const
{
    const QDir dir(m_strFolder);
    // Works on names rather than entry numbers, so thumbnails whose entry is gone are deleted too.
    // The anchors keep out names that merely contain such a part.
    static const QRegularExpression own(QStringLiteral("^(hist_[0-9]{9,10}\\.ini|image_[0-9]{9,10}\\.png|index\\.ini)$"));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names)
        if (own.match(name).hasMatch())
            (void)RemoveFile(dir.filePath(name));
}

bool CHistory::IsEntryValid(const QString &entryPath) const
{
    return IsValid(CEntryFile(entryPath));
}

bool CHistory::IsEntryProject(int n) const
{
    return EntryIsProject(EntryPath(n));
}

bool CHistory::EntryIsProject(const QString &entryPath)
{
    return CEntryFile(entryPath).Bool(kIsProjectKey);
}

void CHistory::CreateLists(QStringList *projects, QStringList *images, bool wantProjects, bool wantImages,
                           const std::function<void(float)> &progress) const
{
    const std::vector<int> numbers = EntryNumbers();
    const size_t count = numbers.size();
    for (size_t i = 0; i < count; ++i) {
        const int n = numbers[i];
        const QString path = EntryPath(n);
        const CEntryFile entry(path);
        if (IsValid(entry)) {
            const bool project = entry.Bool(kIsProjectKey);
            if (project && wantProjects && projects)
                projects->append(path);
            else if (!project && wantImages && images)
                images->append(path);
        }
        // Counts entries looked at, valid or not: 130 entries report after 64, 128 and 130, the
        // last with exactly 1. An empty folder gives no call.
        if (progress && ((i + 1) % 64 == 0 || i + 1 == count))
            progress(float(i + 1) / float(count));
    }
}

// This getter and the similar ones below each parse the file anew; ReadEntryFacts serves a caller
// that needs several values.
QString CHistory::EntryProjectPath(const QString &entryPath)
{
    return CEntryFile(entryPath).Text(kProjectPathKey);
}

int CHistory::EntryImages(const QString &entryPath)
{
    // The count as stored, not bounded, so it can differ from the size of EntryFilePaths: without
    // the key this gives 1 and the list is empty.
    return CEntryFile(entryPath).Int(kImagesKey, 1);
}

QStringList CHistory::EntryFilePaths(const QString &entryPath)
{
    const CEntryFile entry(entryPath);
    const int images = entry.BoundedImages(0);
    QStringList paths;
    paths.reserve(images);
    for (int k = 0; k < images; ++k)
        paths.append(entry.Text(ImagePathKey(k)));
    return paths;
}

int CHistory::EntryWidth(const QString &entryPath)
{
    return CEntryFile(entryPath).Int(kWidthKey, -1);
}

int CHistory::EntryHeight(const QString &entryPath)
{
    return CEntryFile(entryPath).Int(kHeightKey, -1);
}

QString CHistory::EntryCameraData(const QString &entryPath)
{
    return CEntryFile(entryPath).Text(kCameraDataKey);
}

int CHistory::EntryJulianDay(const QString &entryPath)
{
    return CEntryFile(entryPath).Int(kNumberOfDayKey, kNoJulianDay);
}

QString CHistory::EntryTimeDate(const QString &entryPath)
{
    const CEntryFile entry(entryPath);
    return entry.Text(kDateKey) + QStringLiteral(", ") + entry.Text(kTimeKey);
}

// One read also means that all facts come from the same state of the file. The defaults here must
// be kept equal to those of the single getters.
CHistory::SEntryFacts CHistory::ReadEntryFacts(const QString &entryPath)
{
    const CEntryFile entry(entryPath);
    SEntryFacts facts;
    facts.projectPath = entry.Text(kProjectPathKey);
    // Two counts on purpose: this one is reported as stored, the bounded one below sizes the list.
    facts.images = entry.Int(kImagesKey, 1);
    const int images = entry.BoundedImages(0);
    facts.filePaths.reserve(images);
    for (int k = 0; k < images; ++k)
        facts.filePaths.append(entry.Text(ImagePathKey(k)));
    facts.width = entry.Int(kWidthKey, -1);
    facts.height = entry.Int(kHeightKey, -1);
    facts.cameraData = entry.Text(kCameraDataKey);
    facts.julianDay = entry.Int(kNumberOfDayKey, kNoJulianDay);
    facts.timeDate = entry.Text(kDateKey) + QStringLiteral(", ") + entry.Text(kTimeKey);
    return facts;
}

QString CHistory::ThumbnailPathOf(const QString &entryPath)
{
    const QFileInfo info(entryPath);
    QString name = info.fileName();
    // Only the file name is changed, so a folder with "hist" in its name is left as it is:
    // "hist_000000042.ini" becomes "image_000000042.png".
    name.replace(QLatin1String("hist"), QLatin1String("image"));
    name.replace(QLatin1String(".ini"), QLatin1String(".png"));
    return info.dir().filePath(name);
}

QImage CHistory::LoadThumbnail(const QString &path)
{
    if (ImageFileFormat(path) != FIF_PNG || CheckImageFile(path, FIF_PNG) != EImageFileCheck::eOk)
        return QImage();
    // The declared size first: only a picture of a thumbnail's size is decoded.
    const QByteArray name = QFile::encodeName(path);
    FIBITMAP *header = FreeImage_Load(FIF_PNG, name.constData(), FIF_LOAD_NOPIXELS);
    if (!header)
        return QImage();
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and hide the real size from
    // the limit.
    const int64_t declared = int64_t(FreeImage_GetWidth(header)) * int64_t(FreeImage_GetHeight(header));
    FreeImage_Unload(header);
    if (declared < 1 || declared > kMaxThumbnailPixels)
        return QImage();

    FIBITMAP *bitmap = LoadImageFile(path, nullptr);
    if (!bitmap)
        return QImage();
    // Brings every bit depth to four bytes a pixel, which the copy below relies on. The result is
    // a new bitmap, so the decoded one is released at once.
    FIBITMAP *rgba = FreeImage_ConvertTo32Bits(bitmap);
    FreeImage_Unload(bitmap);
    if (!rgba)
        return QImage();
    const int width = int(FreeImage_GetWidth(rgba));
    const int height = int(FreeImage_GetHeight(rgba));
    QImage picture;
    // The decoded size is checked again: the header read and the decode are
    // two reads of a file that may change in between.
    if (width > 0 && height > 0 && int64_t(width) * height <= kMaxThumbnailPixels)
        picture = QImage(width, height, QImage::Format_RGB32);
    // Null when the size was refused or the memory for the picture was not there; both cases still
    // reach the release of the converted bitmap below.
    if (!picture.isNull()) {
        // FreeImage keeps rows bottom-up, each pixel as B, G, R, A bytes,
        // which on this little-endian machine is QImage's 0xAARRGGBB; the
        // alpha is made opaque, as the format requires.
        static_assert(FREEIMAGE_COLORORDER == FREEIMAGE_COLORORDER_BGR, "pixels are copied as 0xAARRGGBB");
        for (int y = 0; y < height; ++y) {
            const auto *from = reinterpret_cast<const uint32_t *>(FreeImage_GetScanLine(rgba, height - 1 - y));
            auto *to = reinterpret_cast<uint32_t *>(picture.scanLine(y));
            for (int x = 0; x < width; ++x)
                to[x] = from[x] | 0xFF000000u;
        }
    }
    FreeImage_Unload(rgba);
    return picture;
}

void CHistory::ThumbnailSize(int width, int height, int &thumbWidth, int &thumbHeight)
{
    thumbWidth = 0;
    thumbHeight = 0;
    if (width < 1 || height < 1)
        return;
    // Dividing both sides by s divides the area by s squared. For 4000 x 3000 the area is 240
    // times the target, s is about 15.49, and the result is 258 x 193, or 49794 pixels. The
    // product is formed in float because it could overflow an int. A small result is enlarged by
    // the same rule: 100 x 100 becomes 223 x 223.
    const float s = std::sqrt(float(width) * float(height) / kThumbnailPixels);
    thumbWidth = int(float(width) / s);
    thumbHeight = int(float(height) / s);
}
