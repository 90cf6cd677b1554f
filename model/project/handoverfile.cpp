#include "model/project/handoverfile.h"

#include "model/imagefile/imagefile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QXmlStreamReader>

namespace {

// The translation context of the refusals: declared as a class so that the
// translation tools find the texts under it.
struct HandOverFile
{
    Q_DECLARE_TR_FUNCTIONS(HandOverFile)
};

// Plain text only: no markup characters and no control characters. The
// plug-in writes names and folders, never formatted text, and a line break
// or a tag in a path would only ever come from a forged file.
bool IsPlainText(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// A file name of its own: no folder part, not "." or "..", not empty.
bool IsBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// The index of a picture element, or -1 when the name is not "Image" followed
// by exactly four digits.
int ImageElementIndex(QStringView name)
{
    if (name.size() != 9 || !name.startsWith(QLatin1String("Image")))
        return -1;
    int index = 0;
    for (qsizetype i = 5; i < 9; ++i) {
        const QChar c = name[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        index = index * 10 + (c.unicode() - '0');
    }
    return index;
}

// The image count as written: a decimal number in 0..kMaxImageCount. A text
// that is no number counts 0 pictures; a number out of range is refused.
bool ParseImageCount(const QString &text, int &count)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok) {
        count = 0;
        return true;
    }
    if (value < 0 || value > SHandOverFile::kMaxImageCount) {
        count = 0;
        return false;
    }
    count = static_cast<int>(value);
    return true;
}

// A refused file hands out nothing but why.
SHandOverFile Refused(const QString &why, bool invalidToken = false)
{
    SHandOverFile file;
    file.imageCount = 0;
    file.invalidToken = invalidToken;
    file.refusal = why;
    return file;
}

} // namespace

QString SHandOverFile::exportTarget() const
{
    if (exportPath.isEmpty() && exportImage.isEmpty())
        return QString();
    return exportPath + QLatin1Char('/') + exportImage;
}

SHandOverFile ParseHandOverFile(const QByteArray &data)
{
    SHandOverFile file;
    QString refusal;
    auto refuse = [&refusal](const QString &why) {
        if (refusal.isEmpty())
            refusal = why;
    };

    // Every value and picture element stands once in what the plug-in
    // writes; a second one would let the file name two folders or two
    // targets, and which of them counts would depend on the order.
    QStringList seen;
    // The pictures stand in one "ImageList", as Image0000, Image0001, ...
    // in order, and exactly as many as "ImageCount" says.
    int listDepth = -1; // the list's element depth while it is open
    int depth = 0;
    int listed = 0;
    bool listSeen = false;
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            // The plug-in writes no document type; entity declarations only
            // serve to build values out of sight.
            reader.raiseError(QStringLiteral("document type declaration"));
            break;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (depth == listDepth)
                listDepth = -1;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;

        const QString name = reader.name().toString();
        if (name == QLatin1String("ImageList")) {
            if (listSeen)
                refuse(HandOverFile::tr("Das Element %1 steht mehr als einmal in der Datei.").arg(name));
            listSeen = true;
            listDepth = depth;
            continue;
        }
        const int imageIndex = ImageElementIndex(name);
        if (imageIndex >= 0) {
            if (listDepth < 0 || depth != listDepth + 1 || imageIndex != listed)
                refuse(HandOverFile::tr("Das Bild %1 steht nicht an seinem Platz in der Bildliste.").arg(name));
            ++listed;
        }
        const bool known = imageIndex >= 0 || name == QLatin1String("SourceApplication") ||
                           name == QLatin1String("ImageCount") || name == QLatin1String("ImportPath") ||
                           name == QLatin1String("ExportPath") || name == QLatin1String("PluginType") ||
                           name == QLatin1String("ExportImage") || name == QLatin1String("SourcePath");
        if (!known)
            continue;
        if (seen.contains(name))
            refuse(HandOverFile::tr("Das Element %1 steht mehr als einmal in der Datei.").arg(name));
        seen.append(name);

        // A value element holds text only; an element inside it is markup.
        // Reading its text consumes its end as well.
        const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        --depth;
        if (reader.hasError()) {
            if (reader.error() == QXmlStreamReader::UnexpectedElementError)
                refuse(HandOverFile::tr("Der Wert von %1 ist kein einfacher Text.").arg(name));
            break;
        }
        if (!IsPlainText(text)) {
            refuse(HandOverFile::tr("Der Wert von %1 ist kein einfacher Text.").arg(name));
            continue;
        }

        if (name == QLatin1String("SourceApplication")) {
            file.sourceApplication = text;
        } else if (name == QLatin1String("ImageCount")) {
            if (!ParseImageCount(text, file.imageCount))
                refuse(HandOverFile::tr("Die Bildanzahl %1 liegt außerhalb von 0 bis %2.")
                           .arg(text)
                           .arg(SHandOverFile::kMaxImageCount));
        } else if (name == QLatin1String("ImportPath")) {
            file.importPath = text;
        } else if (name == QLatin1String("ExportPath")) {
            file.exportPath = text;
        } else if (name == QLatin1String("PluginType")) {
            file.pluginType = text;
        } else if (name == QLatin1String("ExportImage")) {
            file.exportImage = text;
        } else if (name == QLatin1String("SourcePath")) {
            file.sourcePath = text == QLatin1String("NA") ? QString() : text + QLatin1Char('/');
        } else if (imageIndex < file.imageCount) {
            if (!IsBareFileName(text))
                refuse(HandOverFile::tr("Der Bildname \"%1\" ist kein einfacher Dateiname.").arg(text));
            else if (file.importPath.isEmpty() || !QDir::isAbsolutePath(file.importPath))
                refuse(HandOverFile::tr("Das Bild %1 steht vor einem gültigen Importordner.").arg(text));
            else
                file.images.append(file.importPath + QLatin1Char('/') + text);
        }
    }

    // A file cut short (a full disk, a copy broken off) or damaged anywhere
    // is not taken in part: what stood before the damage may be only half of
    // what the plug-in meant.
    if (reader.hasError()) {
        file.invalidToken = true;
        if (reader.error() != QXmlStreamReader::UnexpectedElementError)
            refusal = ImageFileCheckMessage(EImageFileCheck::eDamaged);
    }

    if (!reader.hasError() && listed != file.imageCount)
        refuse(HandOverFile::tr("Die Bildliste nennt %1 Bilder, die Bildanzahl ist %2.").arg(listed).arg(file.imageCount));

    if (!file.exportImage.isEmpty() || !file.exportPath.isEmpty()) {
        if (!IsBareFileName(file.exportImage))
            refuse(HandOverFile::tr("Der Exportname \"%1\" ist kein einfacher Dateiname.").arg(file.exportImage));
        else if (file.exportPath.isEmpty() || !QDir::isAbsolutePath(file.exportPath))
            refuse(HandOverFile::tr("Der Exportordner \"%1\" ist kein vollständiger Pfad.").arg(file.exportPath));
    }
    if (file.pluginType == QLatin1String("FILTER") && file.exportImage.isEmpty())
        refuse(HandOverFile::tr("Die Datei nennt kein Exportbild."));

    if (!refusal.isEmpty())
        return Refused(refusal, file.invalidToken);
    return file;
}

bool CheckHandOverExportTarget(const QString &exportPath, const QString &exportImage,
                               const SHandOverExchange &exchange, QString *refusal)
{
    const QString target = exportPath + QLatin1Char('/') + exportImage;
    const auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    if (!IsBareFileName(exportImage))
        return refuse(HandOverFile::tr("Der Exportname \"%1\" ist kein einfacher Dateiname.").arg(exportImage));
    const QFileInfo folder(exportPath);
    if (folder.isSymLink())
        return refuse(HandOverFile::tr("Der Exportordner \"%1\" ist ein Verweis.").arg(exportPath));
    if (!folder.isDir())
        return refuse(HandOverFile::tr("Der Exportordner \"%1\" existiert nicht.").arg(exportPath));
    if (exchange.folder.isEmpty() || QDir::cleanPath(exportPath) != QDir::cleanPath(exchange.folder))
        return refuse(HandOverFile::tr("Das Exportziel \"%1\" liegt nicht im Ordner der Übergabedatei.").arg(target));
    if (exchange.canonicalFolder.isEmpty() || folder.canonicalFilePath() != exchange.canonicalFolder)
        return refuse(HandOverFile::tr("Der Exportordner \"%1\" ist ein Verweis.").arg(exportPath));
    const QFileInfo file(target);
    if (file.isSymLink())
        return refuse(HandOverFile::tr("Das Exportziel \"%1\" ist ein Verweis.").arg(target));
    if (file.exists() && !file.isFile())
        return refuse(HandOverFile::tr("Das Exportziel \"%1\" ist keine Datei.").arg(target));
    if (file.exists() && !exchange.replaceable.contains(QDir::cleanPath(target)))
        return refuse(HandOverFile::tr("Das Exportziel \"%1\" ist eine vorhandene Datei, die nicht zu dieser "
                                       "Übergabe gehört.")
                          .arg(target));
    return true;
}

bool CheckHandOverTargets(SHandOverFile &file)
{
    if (!file.accepted())
        return false;
    if (!file.exportPath.isEmpty())
        CheckHandOverExportTarget(file.exportPath, file.exportImage, file.exchange, &file.refusal);
    if (file.accepted() && !file.sourcePath.isEmpty()) {
        const QString folder = file.sourcePath.chopped(1);
        if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
            file.refusal = HandOverFile::tr("Der Quellordner \"%1\" existiert nicht.").arg(folder);
    }
    if (!file.accepted())
        file = Refused(file.refusal);
    return file.accepted();
}

SHandOverFile ReadHandOverFile(const QString &path)
{
    // Only a plain file: opening a pipe named like a hand-over file would wait
    // for a writer for ever. What cannot be opened names no picture.
    QFile input(path);
    if (!QFileInfo(path).isFile() || !input.open(QIODevice::ReadOnly))
        return SHandOverFile();
    const QByteArray data = input.read(SHandOverFile::kMaxFileSize + 1);
    if (data.size() > SHandOverFile::kMaxFileSize)
        return Refused(HandOverFile::tr("Die Übergabedatei ist zu groß."));
    SHandOverFile file = ParseHandOverFile(data);
    const QFileInfo own(path);
    file.exchange.folder = QDir::cleanPath(own.absolutePath());
    file.exchange.canonicalFolder = QFileInfo(file.exchange.folder).canonicalFilePath();
    // The pictures the plug-in wrote for this hand-over, beside the file.
    for (const QString &image : std::as_const(file.images)) {
        const QFileInfo picture(image);
        if (picture.isFile() && !picture.isSymLink() && QDir::cleanPath(picture.absolutePath()) == file.exchange.folder)
            file.exchange.replaceable << QDir::cleanPath(image);
    }
    CheckHandOverTargets(file);
    return file;
}

bool SplitHandOverExportImage(const QString &exportImage, QString *name, QString *ending)
{
    static const char *const kEndings[] = {".tif", ".tiff", ".jpg", ".png", ".jp2", ".ppm", ".hdr", ".exr", ".pfm"};
    if (!IsBareFileName(exportImage) || !IsPlainText(exportImage))
        return false;
    const qsizetype dot = exportImage.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QString found = exportImage.mid(dot);
    for (const char *known : kEndings) {
        if (found == QLatin1String(known)) {
            if (name)
                *name = exportImage.left(dot);
            if (ending)
                *ending = found;
            return true;
        }
    }
    return false;
}
