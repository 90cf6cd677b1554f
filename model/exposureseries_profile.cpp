// The short name of the camera that took the master exposure ("Canon EOS 5D
// - ISO 100"), for history entries and the RAW window's camera profiles.

#include "model/exposureseries.h"

#include <QtCore/QString>

#include <array>

namespace
{

// The makers in the order in which they are tried: where several match, the
// earlier one wins ("Konica Minolta" becomes "Konica").
constexpr std::array<const char *, 30> kMakers = {
    "Canon",   "Fujifilm",        "Leica",  "Nikon",   "Olympus",        "Panasonic",
    "Pentax",  "Ricoh",           "Samsung", "Sigma",  "Sony",           "Apple",
    "Asus",    "BenQ",            "Casio",  "Epson",   "Hewlett Packard", "HTC",
    "JVC",     "Kodak",           "Konica", "Kyocera", "LG Electronics", "Maxell",
    "Medion",  "Minolta",         "Motorola", "Sanyo", "Sony Ericsson",  "Toshiba",
};

constexpr int kModelLength = 25;
constexpr int kMakerLength = 20;

// Characters a profile name may keep in its safe form.
const QLatin1String kSafeCharacters(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-+()_ ");

QString CameraName(const CExposure &master)
{
    const int iso = master.m_iISOSpeedRatings;
    QString model = master.m_sCameraModel.trimmed();
    QString maker = master.m_sCameraMaker.trimmed();

    for (const char *entry : kMakers) {
        const QString name = QString::fromLatin1(entry);
        if (maker.contains(name, Qt::CaseInsensitive))
            maker = name;
    }
    // A model that names a maker itself needs no maker in front.
    for (const char *entry : kMakers)
        if (model.contains(QString::fromLatin1(entry), Qt::CaseInsensitive))
            maker.clear();

    model.truncate(kModelLength);
    maker.truncate(kMakerLength);

    QString result;
    if (maker.length() > 1)
        result += maker + QLatin1Char(' ');
    if (model.length() > 1) {
        result += model;
        if (iso > 0)
            result += QStringLiteral(" - ISO ") + QString::number(iso);
    }

    // Cameras write their makers in capitals; the name uses the usual spelling.
    for (const char *entry : kMakers) {
        const QString name = QString::fromLatin1(entry);
        const QString upper = name.toUpper();
        if (result.contains(upper, Qt::CaseSensitive))
            result.replace(upper, name, Qt::CaseSensitive);
    }
    return result;
}

} // namespace

QString CExposureSeries::GetProfileName(bool safe) const
{
    QString result;
    for (const CExposure *exposure : m_vecExposures) {
        if (!exposure || !exposure->m_bMaster)
            continue;
        result = CameraName(*exposure);
        break;
    }
    if (result.isEmpty())
        return QStringLiteral("Unknown");
    if (!safe)
        return result;

    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (!kSafeCharacters.contains(c))
            result.replace(c, QLatin1Char('_'));
    }
    return result.trimmed();
}
