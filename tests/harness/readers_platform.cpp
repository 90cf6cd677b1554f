// The harness's readers of the platform layer's small files: the project-file
// association's store ("registry.ini", read and rewritten on every start) and
// "plugin.ini" as the host plug-ins read it to find the program.

#include "tests/harness/readers.h"

#include "engine/core/inifile.h"
#include "helper/settingsfile.h"
#include "platform/windows/registrystore.h"
#include "platform/windows/windowsregistryhelper.h"
#include "plugins/photoshop/common/IniFile.h"
#include "tests/support/settingsfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdio>

namespace harness
{
namespace
{
QString Q(const std::string &text) { return QString::fromStdString(text); }

Bytes ToBytes(const QByteArray &data) { return Bytes(data.cbegin(), data.cend()); }

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void AddSeed(std::vector<SInput> &seeds, const std::string &seed, const std::string &file, const QByteArray &data)
{
    if (data.isEmpty()) {
        std::fprintf(stderr, "harness: no seed %s\n", seed.c_str());
        return;
    }
    seeds.push_back({seed, {{file, ToBytes(data)}}});
}

EMutation IniFiles(const std::string &) { return EMutation::eIni; }

void PrepareCore()
{
    static int argc = 1;
    static char name[] = "acutix-harness";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // kept until the process ends
}

// --- registry.ini ------------------------------------------------------------------

const char kRegistryFile[] = "registry.ini";

void Register(const QString &userFile, const QString &machineFile)
{
    IniRegistryStore store(userFile, machineFile);
    WindowsRegistryHelper helper(
        store, [](const QString &, const QString &) {}, QStringLiteral("/opt/Acutix Pro/bin/acutix"));
    helper.RegisterFileType(QStringLiteral("Acutix.Project"), QStringLiteral("Acutix Projektdatei"),
                            QStringLiteral(".acutixProject"), 1);
}

std::vector<SInput> RegistrySeeds(const std::string &scratch)
{
    std::vector<SInput> seeds;
    // The store as a start leaves it.
    const QString registered = Q(scratch) + QStringLiteral("/registered/") + QLatin1String(kRegistryFile);
    QFile::remove(registered);
    Register(registered, QString());
    AddSeed(seeds, "registered", kRegistryFile, ReadAll(registered));
    // The extension owned by another program, with keys of that program.
    const QString owned = Q(scratch) + QStringLiteral("/owned/") + QLatin1String(kRegistryFile);
    CIniFile other;
    other.SetValue(QStringLiteral("HKEY_CURRENT_USER/Software/Classes/.acutixProject/Default"),
                   QStringLiteral("Other.Picture"));
    other.SetValue(QStringLiteral("HKEY_CURRENT_USER/Software/Classes/Other.Picture/shell/Open/command/Default"),
                   QStringLiteral("\"/usr/bin/other\" \"%1\""));
    if (other.Write(owned))
        AddSeed(seeds, "owned", kRegistryFile, ReadAll(owned));
    // The damaged file that ended every start, kept as it was found.
    AddSeed(seeds, "variant-nesting", kRegistryFile, testsupport::ProjectWithNestedVariantSize());
    return seeds;
}

// As a start registers the program: the store is read, the extension's owner
// asked, and every entry written back. The input doubles as the machine's
// read-only file.
void ReadRegistry(const SInput &input, const std::string &folder)
{
    const QString path = Q(folder) + QLatin1Char('/') + Q(MainFile(input).path);
    const QString machine = Q(folder) + QStringLiteral("/machine.ini");
    QFile::copy(path, machine);
    Register(path, machine);
}

// --- plugin.ini --------------------------------------------------------------------

std::vector<SInput> PluginIniSeeds(const std::string &scratch)
{
    std::vector<SInput> seeds;
    // What the program writes (its writer puts the file into the per-user
    // folder of the home folder).
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(Q(scratch)));
    WritePluginIni(QStringLiteral("/opt/Acutix Pro/bin"));
    qputenv("HOME", home);
    AddSeed(seeds, "written", "plugin.ini", ReadAll(Q(scratch) + QStringLiteral("/Acutix Pro/plugin.ini")));
    // By hand, with line feeds only, quotes and escapes, and more entries
    // than the reader holds.
    AddSeed(seeds, "by-hand", "plugin.ini",
            "; the program's folder\n[General]\nApplicationPath=\"/home/u/Acutix \\\"Pro\\\"\\\\bin\"\nMaxImages=1\n");
    QByteArray many("[General]\r\n");
    for (int i = 0; i < 20; ++i)
        many += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    AddSeed(seeds, "many-entries", "plugin.ini", many + "ApplicationPath=/opt/acutix\r\n");
    return seeds;
}

// As a plug-in finds the program.
void ReadPluginIni(const SInput &input, const std::string &folder)
{
    acutix::photoshop::CIniFile ini;
    const std::string path = folder + '/' + MainFile(input).path;
    if (!ini.Load(path.c_str()))
        return;
    for (const char *key : {"ApplicationPath", "MaxImages", "Missing"}) {
        const char *value = ini.GetValue("General", key, nullptr);
        if (value)
            (void)std::string(value).size();
    }
}
} // namespace

SReader RegistryReader()
{
    return {"registry", "the project-file association's store, registry.ini, as every start rewrites it",
            RegistrySeeds, IniFiles, PrepareCore, ReadRegistry};
}

SReader PluginIniReader()
{
    return {"pluginini", "plugin.ini as the host plug-ins read it to find the program", PluginIniSeeds, IniFiles,
            PrepareCore, ReadPluginIni};
}
} // namespace harness
