#include "tests/model/filmtypefixtures.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

namespace filmtypes
{
QString SElement::Name() const
{
    auto it = attributes.find("name");
    return it == attributes.end() ? QString() : it->second;
}

SFilmTypeRecord SElement::Record() const
{
    SFilmTypeRecord record;
    for (int i = 0; i < SFilmTypeRecord::eFieldCount; ++i) {
        auto it = attributes.find(kFieldNames[i]);
        // QString::toFloat reads the C locale's "." whatever the user's locale
        // and gives 0 for text that is not a number.
        record.values[static_cast<size_t>(i)] = it == attributes.end() ? 0.0f : it->second.toFloat();
    }
    return record;
}

SFilmFile ReadFilmFile(const QString &path)
{
    SFilmFile file;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        file.error = QStringLiteral("cannot open ") + path;
        return file;
    }
    QXmlStreamReader xml(&f);
    int records = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (file.rootName.isEmpty())
            file.rootName = xml.name().toString();
        if (xml.name() != QLatin1String("operator"))
            continue;
        SElement element;
        element.line = xml.lineNumber();
        for (const QXmlStreamAttribute &a : xml.attributes())
            element.attributes[a.name().toString().toStdString()] = a.value().toString();
        bool versionOk = false;
        const int version = element.attributes["version"].toInt(&versionOk);
        const bool taken = element.attributes["visible"] == QLatin1String("1") &&
                           (versionOk ? version : 0) <= kMaxVersion && records < kMaxFilmTypes;
        if (!taken) {
            ++file.skipped;
            continue;
        }
        if (!element.IsSeparator())
            ++records;
        file.taken.push_back(std::move(element));
    }
    if (xml.hasError())
        file.error = xml.errorString() + QStringLiteral(" at line ") + QString::number(xml.lineNumber());
    return file;
}

const SFilmFile &ShippedFile()
{
    static const SFilmFile file =
        ReadFilmFile(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR) + QStringLiteral("/filmtypes_acutix.xml"));
    return file;
}

std::vector<const SElement *> FilmTypes()
{
    std::vector<const SElement *> records;
    for (const SElement &e : ShippedFile().taken)
        if (!e.IsSeparator())
            records.push_back(&e);
    return records;
}
} // namespace filmtypes
