#include "engine/core/inifile.h"

#include "engine/core/stagedfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One logical line of a file: [start, end) in the data, and the first "="
// outside quotes (-1 when there is none).
struct SLine
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1;
};

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || IsLineBreak(c);
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// Finds the line that starts at or after pos and moves pos to its end. A
// line ends at a line break or a ";" (the start of a comment), neither
// counting inside quotes; a backslash keeps the character after it (and a
// line-break pair) in the line. Lines that begin with ";" are comments and
// are passed over. False at the end of the data.
bool NextLine(QByteArrayView data, qsizetype &pos, SLine &line)
{
    const qsizetype size = data.size();
    for (;;) {
        while (pos < size && IsSpace(data[pos]))
            ++pos;
        if (pos >= size)
            return false;
        if (data[pos] != ';')
            break;
        while (pos < size && !IsLineBreak(data[pos]))
            ++pos;
    }

    line = SLine{pos, pos, -1};
    bool quoted = false;
    while (pos < size) {
        const char c = data[pos];
        if (c == '\\') {
            ++pos;
            if (pos < size) {
                const char escaped = data[pos++];
                if (pos < size && IsLineBreak(escaped) && IsLineBreak(data[pos]) && data[pos] != escaped)
                    ++pos;
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (IsLineBreak(c) || c == ';')
                break;
            if (c == '=' && line.equals < 0)
                line.equals = pos;
        }
        ++pos;
    }
    line.end = pos;
    return true;
}

// A key or section name as QSettings writes it: UTF-8, "\" for "/", and
// "%XX" or "%UXXXX" for characters outside letters, digits, "_", "-", ".".
QString UnescapeKey(QByteArrayView bytes)
{
    const QString text = QString::fromUtf8(bytes);
    const qsizetype size = text.size();
    QString key;
    key.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (c == u'\\') {
            key += u'/';
            ++i;
            continue;
        }
        if (c == u'%' && i + 1 < size) {
            const bool wide = text[i + 1] == u'U';
            const qsizetype first = i + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            if (first + digits <= size) {
                char16_t code = 0;
                bool valid = true;
                for (qsizetype k = first; k < first + digits && valid; ++k) {
                    const int digit = HexDigit(text[k].unicode());
                    valid = digit >= 0;
                    code = static_cast<char16_t>(code * 16 + (valid ? digit : 0));
                }
                if (valid) {
                    key += QChar(code);
                    i = first + digits;
                    continue;
                }
            }
        }
        key += c;
        ++i;
    }
    return key;
}

// A value as QSettings writes it: C-like escapes, quotes around texts that
// need them, and unquoted commas between the items of a list. Unquoted items
// lose their leading and trailing blanks. Returns true for a list (items in
// list), false for a single text (in text).
bool UnescapeValue(QByteArrayView bytes, QString &text, QStringList &list)
{
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    bool isList = false;
    bool inQuotes = false;
    bool itemQuoted = false; // a quoted item keeps its blanks
    bool chopAtEnd = true;
    qsizetype keep = 0; // blanks before this index came from escapes or quotes
    QString item;

    const auto skipBlanks = [&] {
        while (i < size && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
        keep = item.size();
    };
    const auto chopBlanks = [&] {
        if (itemQuoted)
            return;
        qsizetype end = item.size();
        while (end > keep && (item[end - 1] == u' ' || item[end - 1] == u'\t'))
            --end;
        item.truncate(end);
    };

    skipBlanks();
    while (i < size) {
        const char c = bytes[i];
        if (c == '\\') {
            if (++i >= size) {
                chopAtEnd = false;
                break;
            }
            const char escaped = bytes[i++];
            switch (escaped) {
            case 'a': item += u'\a'; break;
            case 'b': item += u'\b'; break;
            case 'f': item += u'\f'; break;
            case 'n': item += u'\n'; break;
            case 'r': item += u'\r'; break;
            case 't': item += u'\t'; break;
            case 'v': item += u'\v'; break;
            case '"':
            case '?':
            case '\'':
            case '\\':
                item += QLatin1Char(escaped);
                break;
            case 'x': {
                if (i >= size)
                    chopAtEnd = false;
                char16_t code = 0;
                bool any = false;
                for (int digit; i < size && (digit = HexDigit(static_cast<unsigned char>(bytes[i]))) >= 0; ++i) {
                    code = static_cast<char16_t>(code * 16 + digit);
                    any = true;
                }
                if (any)
                    item += QChar(code);
                break;
            }
            case '\n':
            case '\r':
                // An escaped line break continues the value on the next line.
                if (i < size && IsLineBreak(bytes[i]) && bytes[i] != escaped)
                    ++i;
                break;
            default:
                if (IsOctalDigit(escaped)) {
                    char16_t code = static_cast<char16_t>(escaped - '0');
                    for (; i < size && IsOctalDigit(bytes[i]); ++i)
                        code = static_cast<char16_t>(code * 8 + (bytes[i] - '0'));
                    item += QChar(code);
                }
                // Any other escaped character is dropped.
                break;
            }
            if (!chopAtEnd)
                break;
            keep = item.size();
            continue;
        }
        if (c == '"') {
            ++i;
            itemQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            continue;
        }
        if (c == ',' && !inQuotes) {
            chopBlanks();
            isList = true;
            list.append(item);
            item.clear();
            itemQuoted = false;
            ++i;
            skipBlanks();
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && bytes[end] != '\\' && bytes[end] != '"' && bytes[end] != ',')
            ++end;
        item += QString::fromUtf8(bytes.sliced(i, end - i));
        i = end;
    }
    if (chopAtEnd)
        chopBlanks();
    if (isList)
        list.append(item);
    else
        text = item;
    return isList;
}

// A text that QSettings would decode into an object ("@Variant(", "@ByteArray(",
// "@Rect(" ...). Texts of the user that begin with "@" are written as "@@".
bool IsEncoded(const QString &text)
{
    return text.startsWith(u'@') && !text.startsWith(QLatin1String("@@"));
}

// A size as QSettings writes it, "@Size(width height)" with two decimal
// integers, read as the list of the two numbers' texts (the form the program
// writes sizes in).
bool DecodeSize(const QString &text, QStringList &sides)
{
    static const QLatin1String kPrefix("@Size(");
    if (!text.startsWith(kPrefix) || !text.endsWith(u')') || text.size() > 40)
        return false;
    const QStringList parts =
        QStringView(text).sliced(kPrefix.size(), text.size() - kPrefix.size() - 1).toString().split(u' ');
    if (parts.size() != 2)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        part.toInt(&ok);
        if (!ok)
            return false;
    }
    sides = parts;
    return true;
}

// The one encoded form read back: a single float or double as QSettings
// writes it ("@Variant(" + type id + value, both big-endian, in the Qt 4.0
// stream form without a null flag). Qt 4 wrote float values so (type 135);
// Qt 5 and 6 do for float-typed values (type 38). Nothing is decoded beyond
// these fixed twelve or eight bytes, so no nesting can follow.
// A byte array as QSettings writes it ("@ByteArray(" + the bytes + ")", the
// bytes escaped like any text): plain bytes, nothing nested in them.
bool DecodeByteArray(const QString &text, QByteArray &bytes)
{
    static const QLatin1String kPrefix("@ByteArray(");
    if (!text.startsWith(kPrefix) || !text.endsWith(u')'))
        return false;
    const QStringView inner = QStringView(text).sliced(kPrefix.size(), text.size() - kPrefix.size() - 1);
    bytes.clear();
    bytes.reserve(inner.size());
    for (const QChar c : inner) {
        if (c.unicode() > 0xFF)
            return false;
        bytes.append(static_cast<char>(c.unicode()));
    }
    return true;
}

bool DecodeNumberVariant(const QString &text, QString &number)
{
    static const QLatin1String kPrefix("@Variant(");
    if (!text.startsWith(kPrefix) || !text.endsWith(u')'))
        return false;
    const QStringView inner = QStringView(text).sliced(kPrefix.size(), text.size() - kPrefix.size() - 1);
    if (inner.size() != 8 && inner.size() != 12)
        return false;
    unsigned char bytes[12];
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i].unicode() > 0xFF)
            return false;
        bytes[i] = static_cast<unsigned char>(inner[i].unicode());
    }
    const quint32 type = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
    quint64 bits = 0;
    for (qsizetype i = 4; i < inner.size(); ++i)
        bits = (bits << 8) | bytes[i];
    if (inner.size() == 8 && (type == 135 || type == 38)) {
        float value = 0;
        const quint32 word = static_cast<quint32>(bits);
        std::memcpy(&value, &word, sizeof value);
        number = QString::number(value, 'g', 9);
        return true;
    }
    if (inner.size() == 12 && type == 6) {
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        number = QString::number(value, 'g', 17);
        return true;
    }
    return false;
}

// A key as it can be shown on one line of the log.
QByteArray Printable(const QString &key)
{
    QString shown = key.left(80);
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    }
    if (key.size() > shown.size())
        shown += QLatin1String("...");
    return shown.toUtf8();
}

} // namespace

bool CIniFile::Read(const QString &path, EByteArrays byteArrays)
{
    m_bReadByteArrays = byteArrays == EByteArrays::eRead;
    m_Entries.clear();
    m_Index.clear();
    m_bFormatError = false;
    m_bNamesLeftOut = false;

    QFile file(path);
    if (!file.exists())
        return false;
    const QByteArray name = QDir::toNativeSeparators(path).toUtf8();
    // Opening a named pipe waits for a writer, and a device or folder holds
    // no settings: only regular files (or links to them) are read.
    if (!QFileInfo(path).isFile()) {
        std::printf("%s: settings file is not a regular file, not read\n", name.constData());
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("%s: settings file could not be opened, not read\n", name.constData());
        return false;
    }
    // size() says nothing for devices and pipes; the read is bounded too.
    QByteArray data;
    if (file.size() <= MaxFileSize)
        data = file.read(MaxFileSize + 1);
    if (file.size() > MaxFileSize || data.size() > MaxFileSize) {
        std::printf("%s: settings file larger than %lld bytes, not read\n", name.constData(),
                    static_cast<long long>(MaxFileSize));
        return false;
    }
    Parse(data, path);
    return true;
}

void CIniFile::Parse(QByteArrayView data, const QString &path)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);

    QString section; // empty or "name/"
    bool sectionTooLong = false;
    qsizetype keyText = 0;
    // One line for the whole file: a hostile file must not flood the log.
    const auto leaveOut = [&](const char *what) {
        const bool first = !m_bNamesLeftOut;
        m_bFormatError = true;
        m_bNamesLeftOut = true;
        if (first)
            std::printf("%s: %s\n", QDir::toNativeSeparators(path).toUtf8().constData(), what);
    };
    qsizetype pos = 0;
    SLine line;
    while (NextLine(data, pos, line)) {
        const QByteArrayView text = data.sliced(line.start, line.end - line.start);
        if (text.startsWith('[')) {
            qsizetype close = text.indexOf(']');
            if (close < 0) {
                m_bFormatError = true;
                close = text.size();
            }
            const QByteArray name = text.sliced(1, close - 1).trimmed().toByteArray();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                // "[%General]" holds the keys of a group that is really named
                // "General"; "[General]" holds the keys outside any group.
                section = name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.sliced(1))
                                                                                : UnescapeKey(name);
                section += u'/';
            }
            sectionTooLong = section.size() > MaxNameLength;
            if (sectionTooLong) {
                section.clear();
                leaveOut("section name too long, its keys ignored");
            }
            continue;
        }
        if (sectionTooLong)
            continue;
        if (line.equals < 0) {
            m_bFormatError = true;
            continue;
        }

        const qsizetype equals = line.equals - line.start;
        if (equals > MaxNameLength * 6) {
            leaveOut("key name too long, ignored");
            continue;
        }
        const QString key = section + UnescapeKey(text.first(equals).trimmed());
        if (key.isEmpty() || key == section)
            continue;
        if (key.size() > MaxNameLength) {
            leaveOut("key name too long, ignored");
            continue;
        }
        if (!m_Index.contains(key)) {
            keyText += key.size();
            if (keyText > MaxKeyText) {
                leaveOut("too many keys, the rest of the file ignored");
                return;
            }
        }

        QString value;
        QStringList items;
        const bool isList = UnescapeValue(text.sliced(equals + 1), value, items);
        const bool encoded = isList ? std::any_of(items.cbegin(), items.cend(), IsEncoded) : IsEncoded(value);
        if (QString number; encoded && !isList && DecodeNumberVariant(value, number)) {
            Store(key, number);
            continue;
        }
        if (QStringList sides; encoded && !isList && DecodeSize(value, sides)) {
            Store(key, sides);
            continue;
        }
        if (QByteArray bytes; encoded && !isList && m_bReadByteArrays && DecodeByteArray(value, bytes)) {
            Store(key, bytes);
            continue;
        }
        if (encoded) {
            std::printf("%s: value of \"%s\" ignored: only plain numbers and texts are read\n",
                        QDir::toNativeSeparators(path).toUtf8().constData(), Printable(key).constData());
            // A key that appeared before keeps none of its earlier values
            // either: the last one in the file is the one that counts.
            if (const auto it = m_Index.constFind(key); it != m_Index.cend())
                m_Entries[*it].second = QVariant();
            continue;
        }
        if (isList) {
            for (QString &item : items) {
                if (item.startsWith(u'@'))
                    item.remove(0, 1);
            }
            Store(key, items);
        } else {
            if (value.startsWith(u'@'))
                value.remove(0, 1);
            Store(key, value);
        }
    }
}

void CIniFile::Store(const QString &key, const QVariant &value)
{
    const auto it = m_Index.constFind(key);
    if (it != m_Index.cend()) {
        m_Entries[*it].second = value;
        return;
    }
    m_Index.insert(key, m_Entries.size());
    m_Entries.append({key, value});
}

QStringList CIniFile::Keys() const
{
    QStringList keys;
    keys.reserve(m_Entries.size());
    for (const auto &[key, value] : m_Entries) {
        if (value.isValid())
            keys.append(key);
    }
    return keys;
}

bool CIniFile::Contains(const QString &key) const
{
    const auto it = m_Index.constFind(key);
    return it != m_Index.cend() && m_Entries[*it].second.isValid();
}

QVariant CIniFile::Value(const QString &key, const QVariant &defaultValue) const
{
    const auto it = m_Index.constFind(key);
    if (it == m_Index.cend() || !m_Entries[*it].second.isValid())
        return defaultValue;
    return m_Entries[*it].second;
}

void CIniFile::SetValue(const QString &key, const QVariant &value)
{
    if (key.isEmpty() || !value.isValid())
        return;
    Store(key, value);
}

bool CIniFile::Write(const QString &path) const
{
    return Write(path, {});
}

bool CIniFile::Write(const QString &path, const std::function<bool(QByteArrayView content)> &beforeCommit) const
{
    QByteArray content;
    if (!Layout(path, content))
        return false;
    if (beforeCommit && !beforeCommit(content))
        return false;
    return StagedFile::Save(path, content, [this](const QString &staged) { return ReadsBackFrom(staged); });
}

bool CIniFile::WriteUnsynced(const QString &path) const
{
    QByteArray content;
    return Layout(path, content) && StagedFile::Save(path, content, {}, StagedFile::EDurability::eUnsynced);
}

bool CIniFile::Layout(const QString &path, QByteArray &content) const
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;

    // QSettings lays the content out in a fresh scratch file, which holds
    // nothing it could decode. It lies beside the real file: the program
    // writes only to folders it owns. What QSettings wrote is not trusted to
    // be complete (it reports a write that a full disk cut short as a
    // success): Write reads the staged copy of it back to every key.
    {
        // Named so that the staged writer knows it for its own when a
        // killed run left it (StagedFile::RemoveStaleStaging).
        QTemporaryFile scratch(path + QStringLiteral(".XXXXXX.scratch"));
        if (!scratch.open())
            return false;
        scratch.close();
        {
            QSettings settings(scratch.fileName(), QSettings::IniFormat);
            for (const auto &[key, value] : m_Entries) {
                if (value.isValid())
                    settings.setValue(key, value);
            }
            settings.sync();
            if (settings.status() != QSettings::NoError)
                return false;
        }
        QFile written(scratch.fileName());
        if (!written.open(QIODevice::ReadOnly))
            return false;
        content = written.readAll();
        if (written.error() != QFileDevice::NoError)
            return false;
    }
    return true;
}

bool CIniFile::ReadsBackFrom(const QString &path) const
{
    const bool bytes = std::any_of(m_Entries.cbegin(), m_Entries.cend(), [](const auto &entry) {
        return entry.second.metaType().id() == QMetaType::QByteArray;
    });
    CIniFile file;
    if (!file.Read(path, bytes ? EByteArrays::eRead : EByteArrays::eLeftOut) || file.HasFormatError())
        return false;

    // What a reader must find: QSettings drops empty parts of a key
    // ("a//b", "/a/"), and the last value set for a key is the one written.
    QHash<QString, QVariant> expected;
    for (const auto &[key, value] : m_Entries) {
        if (value.isValid())
            expected.insert(key.split(u'/', Qt::SkipEmptyParts).join(u'/'), value);
    }

    qsizetype present = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant &value = *it;
        const QVariant back = file.Value(it.key());
        if (const int type = value.metaType().id(); type == QMetaType::QStringList || type == QMetaType::QVariantList) {
            // One item reads back as a text, an empty list as no key at all.
            const QStringList items = value.toStringList();
            if (items.isEmpty() ? back.isValid() : back.toStringList() != items)
                return false;
            present += items.isEmpty() ? 0 : 1;
            continue;
        }
        if (value.metaType().id() == QMetaType::QByteArray) {
            if (back.metaType().id() != QMetaType::QByteArray || back.toByteArray() != value.toByteArray())
                return false;
            ++present;
            continue;
        }
        // Numbers, booleans and texts are written as their text.
        if (back.metaType().id() != QMetaType::QString || back.toString() != value.toString())
            return false;
        ++present;
    }
    return file.Keys().size() == present;
}
