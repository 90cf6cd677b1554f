#pragma once
// Settings files in QSettings' INI format, read without QSettings.
//
// QSettings turns values of the forms "@Variant(...)", "@ByteArray(...)",
// "@DateTime(...)", "@Rect(...)" and the like back into objects while it
// parses a file section, that is as soon as any key of that section is
// asked for. "@Variant" runs QDataStream's variant decoder, which nests
// without limit (a small file can exhaust the stack) and decodes pictures
// when the GUI library is loaded. Our settings files hold plain numbers and
// texts only, so every file the program reads goes through this reader,
// which understands QSettings' escapes, quotes, lists, groups and key
// encoding but decodes no such value: a value that starts with "@" (other
// than a text escaped as "@@") is left out with a diagnostic line on
// standard output. The one exception is a single float or double variant
// (the fixed-size form Qt 4 wrote for every float value), which is read as
// the number's decimal text, and a size "@Size(w h)", which is read as the
// list of its two numbers.
//
// Writing stays with QSettings, so files keep the look they always had; but
// QSettings parses the file it writes into, so it is only ever given a fresh
// file that holds nothing but what this reader accepted. That file then
// replaces the real one in one step (engine/core/stagedfile.h), and only
// once its staged copy was written completely and reads back, with this
// reader, to every key with the value written.

#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <utility>

class CIniFile
{
public:
    // Larger files are not read at all: no settings file of ours comes near
    // this size.
    static constexpr qint64 MaxFileSize = 1024 * 1024;
    // Every key is held with its section's name in front, so a long section
    // line followed by many short keys would cost the file's size many times
    // over. Keys (section included) and section names longer than this are
    // left out, a section with such a name with all its keys; and once the
    // keys held reach MaxKeyText characters in all, the rest of the file is
    // left out. With one diagnostic line for the file, and as a format error.
    static constexpr qsizetype MaxNameLength = 1024;
    static constexpr qsizetype MaxKeyText = 4 * 1024 * 1024;

    // Reads the file at path in place of everything the object held. False,
    // with the object empty, when the file is missing, cannot be opened or is
    // larger than MaxFileSize (the last two with a diagnostic line). Values
    // left out because of their encoding do not make the read fail.
    // Byte arrays ("@ByteArray(...)", as QSettings writes them) are read only
    // where the caller asks for them (the window's geometry and state); for
    // every other file they are encoded values like the rest.
    enum class EByteArrays { eLeftOut, eRead };
    bool Read(const QString &path, EByteArrays byteArrays = EByteArrays::eLeftOut);

    // True when the last read met a line QSettings would report as a format
    // error (a line without "=", a section header without "]"). The keys of
    // the other lines are still there.
    bool HasFormatError() const { return m_bFormatError; }

    // Keys as QSettings names them ("group/key" for keys in a group), in the
    // order of the file.
    QStringList Keys() const;
    bool Contains(const QString &key) const;
    // A text (QString), a list of texts (QStringList) for an unquoted value
    // with commas, the bytes (QByteArray) of a byte array when the read
    // asked for them, or defaultValue when the key is missing or was left
    // out.
    QVariant Value(const QString &key, const QVariant &defaultValue = QVariant()) const;

    // Sets a key; plain numbers, booleans, texts and byte arrays only, as the
    // reader would take them back (a byte array in QSettings' own form).
    void SetValue(const QString &key, const QVariant &value);

    // Writes every key of the object to path (the folder is created when
    // missing) through QSettings, which orders them by name within each group
    // as it does for any new file, and replaces the file only when the whole
    // new content was written and reads back to every key with its value.
    // False when anything failed (a full disk, a value that does not read
    // back as written); the file is then as it was.
    bool Write(const QString &path) const;
    // The same; beforeCommit, when given, gets the complete new content
    // before the staged file is written, and false from it stops the write.
    bool Write(const QString &path, const std::function<bool(QByteArrayView content)> &beforeCommit) const;
    // Written as Write does, staged and renamed over the file in one step,
    // but without the durability step: the staged file is neither synced nor
    // read back. For small files rewritten often whose loss costs nothing
    // (the usage counters); settings that matter go through Write.
    bool WriteUnsynced(const QString &path) const;

private:
    // The content QSettings lays out for the keys; false when that failed.
    bool Layout(const QString &path, QByteArray &content) const;
    void Parse(QByteArrayView data, const QString &path);
    void Store(const QString &key, const QVariant &value);
    // True when the file at path holds exactly the keys of this object, each
    // reading back with the value set.
    bool ReadsBackFrom(const QString &path) const;

    QList<std::pair<QString, QVariant>> m_Entries;
    QHash<QString, qsizetype> m_Index; // key -> position in m_Entries
    bool m_bReadByteArrays = false;
    bool m_bFormatError = false;
    bool m_bNamesLeftOut = false;
};
