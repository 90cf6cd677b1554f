#pragma once
// The history of processed images: one small INI file per loaded image (or
// series) and per saved project, with a thumbnail of the result, in the
// folder "History/" of the per-user folder. Nothing of it stays in memory:
// every call reads the files again, so that two windows (or two runs) see the
// same history.
//
// Files of the folder:
//   "index.ini"            "Index": the number of the newest entry
//   "hist_%09d.ini"        one entry
//   "image_%09d.png"       its thumbnail (8-bit RGB)
//
// The folder is found by listing its "hist_*.ini" files, never by counting
// from 1 to "Index": numbers are never reused, so "Index" only grows over
// the years while the folder keeps at most a few hundred entries, and a
// damaged "index.ini" must not send the program through two billion numbers.
// For the same reason the next number is one above the highest entry on
// disk; a stored "Index" that says anything else is wrong and is not trusted.
// Only when that entry holds the largest number does the lowest free one
// serve instead.
//
// Entries come from files that may be damaged or hostile: they are read with
// CIniFile (no "@Variant" decoding), counts are bounded by what the file can
// hold, and only the history's own files (the three names above) are ever
// deleted; anything else in the folder is left alone.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <functional>
#include <vector>

class CHistory
{
public:
    // Limits of the pruning: the newest valid entries of each kind kept.
    static constexpr int kProjectLimit = 100;
    static constexpr int kImageLimit = 250;
    // "ProductFamily" of every entry this program writes.
    static constexpr int kProductFamily = 11;
    // The julian day of an entry without one: passes every age filter.
    static constexpr int kNoJulianDay = 0x7FFFFFF;
    // The thumbnail's size in pixels, about.
    static constexpr float kThumbnailPixels = 50000.0f;
    // The largest thumbnail that is read, in pixels: twice what is written.
    // A browser keeps hundreds of them decoded, so a picture put in the
    // folder by another hand must not cost more than a thumbnail.
    static constexpr int kMaxThumbnailPixels = 100000;

    // folder: the history folder, ending in "/".
    explicit CHistory(QString folder);

    const QString &Folder() const { return m_strFolder; }

    // The facts of a new entry.
    struct SEntry
    {
        bool isProject = false;
        QString projectPath;  // project entries only
        QString date;         // display only
        QString time;         // display only
        int julianDay = 0;
        // Written when a document is open (hasDocument), in series order.
        bool hasDocument = false;
        QStringList imagePaths;
        // Written when the document has a master image.
        bool hasMaster = false;
        QString cameraData;
        unsigned int width = 0;
        unsigned int height = 0;
    };

    // File names of entry number n.
    QString EntryPath(int n) const;
    QString ThumbnailPath(int n) const;
    // The name the thumbnail is handed to the image writer under: ".pn8"
    // makes it an 8-bit PNG, stored with the ending ".png".
    QString ThumbnailWriterPath(int n) const;
    QString IndexPath() const;

    // The number of an entry file name ("hist_000000042.ini" -> 42); 0 for
    // any other name.
    static int EntryNumber(const QString &fileName);

    // The numbers of the entry files on disk, ascending. Only regular files
    // named as entries count.
    std::vector<int> EntryNumbers() const;

    // The newest entry number: the highest entry file on disk, 0 when there
    // is none, whatever "index.ini" says.
    int GetIndex() const;
    // "Index" of "index.ini" as stored; 0 when the file or the key is missing
    // or the value is no number.
    int StoredIndex() const;
    bool SetIndex(int n) const;

    // Writes the next entry: the folder when missing, "Index", the entry, the
    // thumbnail through writeThumbnail(ThumbnailWriterPath(n)) when given,
    // then the duplicate rule and the pruning. Returns the entry's number, 0
    // when the entry could not be written (nothing is then left of it).
    int CreateEntry(const SEntry &entry, const std::function<void(const QString &writerPath)> &writeThumbnail);

    // Deletes every other entry that names the same kind, project and images
    // as entry n, with its thumbnail.
    void RemoveDoubleEntries(int n) const;
    // Keeps the newest kProjectLimit valid project entries and kImageLimit
    // valid image entries. An invalid entry (its files moved away) is kept
    // while it could still come back among those kept, and goes once the
    // limit's number of entries of its kind, valid or not, are newer.
    void CleanupEntries() const;
    // Deletes the history's files: entries, thumbnails and "index.ini". Other
    // files and the folder stay.
    void ClearAll() const;

    // The validity test: "IsProject" present, "ProductFamily" 11, and the
    // project file or every image file exists.
    bool IsEntryValid(const QString &entryPath) const;
    bool IsEntryValid(int n) const { return IsEntryValid(EntryPath(n)); }
    bool IsEntryProject(int n) const;

    // Appends the paths of the valid entries, ascending, to the lists given
    // (either may be null). progress, when given, is called with the share
    // done (0..1) every 64 entries and at the last.
    void CreateLists(QStringList *projects, QStringList *images, bool wantProjects, bool wantImages,
                     const std::function<void(float)> &progress = {}) const;

    // The getters of one entry; a missing key gives the value named.
    static bool EntryIsProject(const QString &entryPath);         // false
    static QString EntryProjectPath(const QString &entryPath);  // empty
    static int EntryImages(const QString &entryPath);           // 1
    static QStringList EntryFilePaths(const QString &entryPath); // empty list
    static int EntryWidth(const QString &entryPath);            // -1
    static int EntryHeight(const QString &entryPath);           // -1
    static QString EntryCameraData(const QString &entryPath);   // empty
    static int EntryJulianDay(const QString &entryPath);        // kNoJulianDay
    static QString EntryTimeDate(const QString &entryPath);     // ", " at worst

    // Everything the getters above give of one entry, from one read of its
    // file, each with the same missing value.
    struct SEntryFacts
    {
        QString projectPath;
        int images = 1;
        QStringList filePaths;
        int width = -1;
        int height = -1;
        QString cameraData;
        int julianDay = kNoJulianDay;
        QString timeDate;
    };
    static SEntryFacts ReadEntryFacts(const QString &entryPath);

    // The thumbnail of an entry file: "hist" in its file name becomes
    // "image" and ".ini" ".png", in the same folder.
    static QString ThumbnailPathOf(const QString &entryPath);
    // Reads a thumbnail as an opaque 32-bit picture (QImage::Format_RGB32).
    // Null when the file is missing, no PNG, damaged, or larger than
    // kMaxThumbnailPixels.
    static QImage LoadThumbnail(const QString &path);

    // The thumbnail's size for a result of width x height (about
    // kThumbnailPixels, aspect kept); 0 x 0 for an empty result.
    static void ThumbnailSize(int width, int height, int &thumbWidth, int &thumbHeight);

private:
    // Deletes the entry file and the thumbnail of number n, with the
    // diagnostic lines when asked.
    void RemoveEntry(int n, bool report) const;

    QString m_strFolder;
};
