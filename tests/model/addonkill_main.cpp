// The add-on kill driver: imports two versions of one package over each
// other, round after round, until test_addonkill.cpp kills it with SIGKILL;
// started again with "check", it does what a start of the program does with
// the add-on folders and says what it found.
//
//   acutix-addonkill drive FOLDER   imports for ever; prints "KILLTRIAL ready"
//                                   and "KILLTRIAL round N vK done"
//   acutix-addonkill check FOLDER   clean-up and reading as at start, then
//                                   "KILLTRIAL check ok none|v1|v2" or
//                                   "KILLTRIAL check failed: ..." (exit code 1)
//
// FOLDER holds the per-user folder "user/" and the two package versions
// "v1/" and "v2/", made by the first drive.

#include "model/addons/addontable.h"
#include "tests/model/addonfixtures.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <cstdio>

using namespace addonfixtures;

namespace {

void Say(const QString &line)
{
    std::printf("KILLTRIAL %s\n", qPrintable(line));
    std::fflush(stdout);
}

// The two versions: the second changes the definition and a texture, drops
// a preset and brings a new one. Textures large enough that a kill falls
// into the copies as often as into the moves.
QString PackagePath(const QString &folder, int version)
{
    return folder + QStringLiteral("/v%1/fx.vtaddon").arg(version);
}

void MakePackages(const QString &folder)
{
    for (int version : {1, 2}) {
        const QString root = folder + QStringLiteral("/v%1").arg(version);
        if (QFileInfo::exists(PackagePath(folder, version)))
            continue;
        const QStringList presets = version == 1
                                        ? QStringList{QStringLiteral("fx_a.ini"), QStringLiteral("fx_b.ini")}
                                        : QStringList{QStringLiteral("fx_a.ini"), QStringLiteral("fx_c.ini")};
        WritePackage(root, GoodPackage(QStringLiteral("Kill Trial")), QStringLiteral("fx.vtaddon"), presets,
                     {QStringLiteral("2d_bubble1.dat"), QStringLiteral("2d_bubble2.dat"), QStringLiteral("2d_bubble3.dat")});
        WriteBytes(root + QStringLiteral("/xml/fx.xml"), QStringLiteral("<definitions version=\"%1\"/>\n").arg(version).toUtf8());
        for (int i = 1; i <= 3; ++i)
            WriteBytes(root + QStringLiteral("/textures/2d_bubble%1.dat").arg(i),
                       QByteArray(64 * 1024 + i * version, char('a' + i + version)));
    }
}

// What "Addons/" holds once version was imported and a start cleaned up:
// each file by its path below "Addons/" with its bytes' hash (the list
// itself only by name).
QMap<QString, QByteArray> Expected(const QString &folder, int version)
{
    const QString root = folder + QStringLiteral("/v%1/").arg(version);
    QMap<QString, QByteArray> files;
    const auto add = [&](const QString &target, const QString &source) {
        files[target] = QCryptographicHash::hash(ReadBytes(source), QCryptographicHash::Sha1);
    };
    add(QStringLiteral("/fx.vtaddon"), root + QStringLiteral("fx.vtaddon"));
    add(QStringLiteral("/xml/fx.xml"), root + QStringLiteral("xml/fx.xml"));
    for (const QString &kind : {QStringLiteral("settings"), QStringLiteral("textures")}) {
        files[QLatin1Char('/') + kind] = "dir";
        for (const QString &name : QDir(root + kind).entryList(QDir::Files))
            add(QLatin1Char('/') + kind + QLatin1Char('/') + name, root + kind + QLatin1Char('/') + name);
    }
    files[QStringLiteral("/xml")] = "dir";
    files[QStringLiteral("/fx.ini")] = "list";
    return files;
}

int Drive(const QString &folder)
{
    MakePackages(folder);
    CAddonTable table(folder + QStringLiteral("/user/"), [](const QString &) {});
    QDir().mkpath(table.UserFolder());
    Say(QStringLiteral("ready"));
    for (int round = 1;; ++round) {
        const int version = 1 + round % 2;
        const SAddonImportResult result = table.Import(PackagePath(folder, version));
        if (result.outcome != SAddonImportResult::eImported) {
            Say(QStringLiteral("driver failed: ") + result.Text().simplified());
            return 1;
        }
        Say(QStringLiteral("round %1 v%2 done").arg(round).arg(version));
    }
}

int Check(const QString &folder)
{
    MakePackages(folder);
    CAddonTable table(folder + QStringLiteral("/user/"), [](const QString &line) {
        if (line.startsWith(QLatin1String(" Interrupted import")))
            Say(QStringLiteral("recovered ") + line.section(QLatin1Char(' '), -1));
    });
    table.CleanupFiles();
    table.LoadAllInformation();
    const QString addons = table.AddonsFolder();
    const auto failed = [](const QString &why) {
        Say(QStringLiteral("check failed: ") + why);
        return 1;
    };
    if (!QDir(addons).entryList({QStringLiteral(".import-*")}, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty())
        return failed(QStringLiteral("a staging folder is left"));
    QMap<QString, QByteArray> found = QFileInfo(addons).isDir() ? Snapshot(QDir::cleanPath(addons)) : QMap<QString, QByteArray>();
    if (found.isEmpty()) {
        Say(QStringLiteral("check ok none"));
        return 0;
    }
    if (found.contains(QStringLiteral("/fx.ini")))
        found[QStringLiteral("/fx.ini")] = "list";
    for (int version : {1, 2}) {
        if (found != Expected(folder, version))
            continue;
        if (!table.IsValid(0))
            return failed(QStringLiteral("v%1 is there but rejected").arg(version));
        Say(QStringLiteral("check ok v%1").arg(version));
        return 0;
    }
    return failed(QStringLiteral("neither version whole: ") + QStringList(found.keys()).join(QLatin1Char(' ')));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: acutix-addonkill drive|check FOLDER\n");
        return 2;
    }
    if (arguments[1] == QLatin1String("drive"))
        return Drive(arguments[2]);
    if (arguments[1] == QLatin1String("check"))
        return Check(arguments[2]);
    return 2;
}
