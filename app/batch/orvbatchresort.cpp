/*
 * Turns name masks into numbered file names for the rename-only mode, and row titles into folder
 * names. ParseMask splits a mask into texts and field widths, and FileName joins them again with
 * the numbers filled in. No state is kept between calls.
 */
#include "app/batch/orvbatchresort.h"

namespace BatchResort
{

QString CleanMask(const QString &mask)
{
    static const QString allowed = QString::fromLatin1(kAllowedCharacters);
    QString clean = mask;
    for (QChar &c : clean)
        if (!allowed.contains(c))
            c = QLatin1Char('_');
    return clean;
}

SMask ParseMask(const QString &mask)
{
    SMask parsed;
    QString text;
    for (int i = 0; i < mask.size();) {
        if (mask.at(i) != QLatin1Char('#')) {
            text += mask.at(i++);
            continue;
        }
        int width = 0;
        while (i < mask.size() && mask.at(i) == QLatin1Char('#')) {
            ++width;
            ++i;
        }
        parsed.texts << text;
        parsed.widths << width;
        text.clear();
    }
    // "Trip" has no field: it becomes the texts "Trip_", "_" and an empty one with widths 3 and 2,
    // so row 4, picture 7 gives "Trip_004_07".
    if (parsed.widths.isEmpty()) {
        parsed.texts << text + QStringLiteral("_") << QStringLiteral("_");
        parsed.widths << 3 << 2;
        text.clear();
    } else if (parsed.widths.size() == 1) {
        parsed.texts << text + QStringLiteral("_");
        parsed.widths << 2;
        text.clear();
    }
    if (parsed.texts.size() == parsed.widths.size())
        parsed.texts << text;
    return parsed;
}

QString FileName(const SMask &mask, int rowNumber, int pictureNumber)
{
    QString name = mask.texts.value(0);
    for (int k = 0; k < mask.widths.size(); ++k) {
        const int number = k == 0 ? rowNumber : k == 1 ? pictureNumber : 0;
        // The number goes into a fresh "%1", so mask text is never read as a place marker. The
        // width is a minimum: 1234 in a field of 3 stays "1234".
        name += QStringLiteral("%1").arg(number, mask.widths.at(k), 10, QLatin1Char('0'));
        name += mask.texts.value(k + 1);
    }
    return name;
}

QString FolderSafeTitle(const QString &title)
{
    QString safe = title;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    safe.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (safe.isEmpty() || safe == QStringLiteral(".") || safe == QStringLiteral(".."))
        return QStringLiteral("_");
    return safe;
}

} // namespace BatchResort
