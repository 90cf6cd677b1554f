#pragma once
// The hand-over file a host's filter plug-in leaves next to the picture it
// hands over ("Data.lif"): a small XML document naming the source
// application, the plug-in type, the pictures to open and where the processed
// result goes back.
//
// The file comes from outside and can be damaged or hostile, so reading it is
// split in two: ParseHandOverFile turns the bytes into values and refuses
// what no plug-in writes (damaged XML, a document type, an element twice, rich
// text, counts out of range, picture names that climb out of their folder),
// without touching anything; CheckHandOverTargets then checks the folders the
// values name against the file system. A refused file hands out nothing but
// the reason: no picture and no value.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Where the result of a hand-over may be written: only into the hand-over
// file's own folder (the filter plug-in's exchange folder, where it waits for
// the result), reached through no link, and over no file there but those this
// hand-over brought or that were written for it. A file from outside must
// not steer the result over a user's file anywhere else.
struct SHandOverExchange
{
    QString folder;          // the hand-over file's folder, absolute, as it was reached
    QString canonicalFolder; // the same with every link resolved, when the file was read
    QStringList replaceable; // existing files there the result may replace
};

// Whether the result may be written to exportPath + "/" + exportImage: the
// export path is the exchange folder itself, a real folder that still
// resolves to where it did, and the target is no link and, when it exists, a
// replaceable file. Otherwise refusal names the target or its folder.
bool CheckHandOverExportTarget(const QString &exportPath, const QString &exportImage,
                               const SHandOverExchange &exchange, QString *refusal);

struct SHandOverFile
{
    // The largest number of pictures one hand-over may name (the element
    // names carry four digits).
    static constexpr int kMaxImageCount = 9999;
    // Files larger than this are no hand-over file and are not read.
    static constexpr qint64 kMaxFileSize = 64 * 1024;

    QString sourceApplication;
    QString pluginType;
    int imageCount = 1;
    QString importPath;
    QString exportPath;
    QString exportImage;
    // The source folder with "/" appended; empty when the file says "NA".
    QString sourcePath;
    // Import path + "/" + name, in document order.
    QStringList images;
    // The folder the file was read from (ReadHandOverFile): the only place
    // its result may go.
    SHandOverExchange exchange;

    // The document is not well-formed XML (cut short, damaged, or carrying a
    // document type); such a file is refused as a whole.
    bool invalidToken = false;
    // Why the file is refused; empty when it was accepted.
    QString refusal;

    bool accepted() const { return refusal.isEmpty(); }
    // The file the processed result is written to: export path + "/" +
    // export image; empty when the file names none.
    QString exportTarget() const;
};

// Reads the hand-over document from its bytes. Only start elements count,
// matched by local name wherever they stand, in document order; an element's
// text is taken as plain XML character data with its ends trimmed. A picture
// element "Image" + four digits counts when its index is below the image count
// in force when it is read. The whole document is read before anything is
// handed out. Pure: touches no file.
SHandOverFile ParseHandOverFile(const QByteArray &data);

// Checks what the values name on disk: the export target as
// CheckHandOverExportTarget says against the file's exchange folder, a source
// path an existing folder. Sets the refusal of a file that fails; returns
// whether the file is still accepted.
bool CheckHandOverTargets(SHandOverFile &file);

// Reads, parses and checks the file at path. A file that cannot be opened,
// or is no plain file, reads as empty (no pictures); one larger than
// kMaxFileSize is refused. Its folder becomes the exchange folder, and the
// pictures it hands over from there the files its result may replace.
SHandOverFile ReadHandOverFile(const QString &path);

// The export image of a hand-over file split into its name and its ending
// (with the dot), when it is a plain file name whose ending is one the
// result is written in (".tif", ".tiff", ".jpg", ".png", ".jp2", ".ppm",
// ".hdr", ".exr", ".pfm", as the writer spells them). False otherwise: a
// name with a folder part, without an ending, or with another one is no
// place to write the result to.
bool SplitHandOverExportImage(const QString &exportImage, QString *name, QString *ending);
