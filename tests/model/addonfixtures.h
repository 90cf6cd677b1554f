#pragma once
// Add-on packages made by the tests: a folder with a ".vtaddon" file, its
// operator definition file and preset and texture sub-folders, and a way to
// see whether a folder tree changed.

#include "model/addons/addontable.h"
#include "tests/support/filebytes.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace addonfixtures {

inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Keys of a package, written in the given order below "[Addon]".
struct SPackage
{
    QList<std::pair<QString, QString>> keys;
    void Set(const QString &key, const QString &value)
    {
        for (auto &entry : keys)
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        keys.append({key, value});
    }
    void Remove(const QString &key)
    {
        keys.removeIf([&key](const auto &entry) { return entry.first == key; });
    }
    QByteArray Text() const
    {
        QByteArray text("[Addon]\n");
        for (const auto &[key, value] : keys)
            text += key.toUtf8() + '=' + value.toUtf8() + '\n';
        return text;
    }
};

// A package of this program: family 11, the marker, version 1.19.2653.
inline SPackage GoodPackage(const QString &name = QStringLiteral("Test Addon"))
{
    SPackage package;
    package.Set(QStringLiteral("name"), name);
    package.Set(QStringLiteral("textures_2d"), QStringLiteral("true"));
    package.Set(QStringLiteral("ppxml"), QStringLiteral("fx.xml"));
    package.Set(QStringLiteral("xml"), QStringLiteral("xml"));
    package.Set(QStringLiteral("settings"), QStringLiteral("settings"));
    package.Set(QStringLiteral("textures"), QStringLiteral("textures"));
    package.Set(QStringLiteral("presets"), QStringLiteral("fx_"));
    package.Set(QStringLiteral("hash"), QString::number(AddonIdentity::kAddonMarker));
    package.Set(QStringLiteral("family"), QStringLiteral("11"));
    package.Set(QStringLiteral("majorversion"), QStringLiteral("1"));
    package.Set(QStringLiteral("minorversion"), QStringLiteral("19"));
    package.Set(QStringLiteral("buildversion"), QStringLiteral("2653"));
    return package;
}

// Writes the package as folder/file with its definition file, presets
// ("fx_a.ini" ...) and textures ("2d_cubes.dat" ...); returns the package path.
inline QString WritePackage(const QString &folder, const SPackage &package, const QString &file = QStringLiteral("fx.vtaddon"),
                            const QStringList &presets = {QStringLiteral("fx_a.ini"), QStringLiteral("fx_b.ini"),
                                                          QStringLiteral("fx_c.ini")},
                            const QStringList &textures = {QStringLiteral("2d_bubble1.dat"),
                                                           QStringLiteral("2d_bubble2.dat")})
{
    QDir().mkpath(folder);
    WriteBytes(folder + QStringLiteral("/xml/fx.xml"), "<definitions/>\n");
    for (const QString &preset : presets)
        WriteBytes(folder + QStringLiteral("/settings/") + preset, "[General]\nname=" + preset.toUtf8() + '\n');
    for (int i = 0; i < textures.size(); ++i)
        WriteBytes(folder + QStringLiteral("/textures/") + textures[i], QByteArray(96 + i, char('a' + i)));
    const QString path = folder + QLatin1Char('/') + file;
    WriteBytes(path, package.Text());
    return path;
}

// Every file and link below root with its content hash (links by target).
inline QMap<QString, QByteArray> Snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString key = path.mid(root.size());
        if (info.isSymLink())
            files[key] = "link:" + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            files[key] = "dir";
        else
            files[key] = QCryptographicHash::hash(ReadBytes(path), QCryptographicHash::Sha1);
    }
    return files;
}

} // namespace addonfixtures
