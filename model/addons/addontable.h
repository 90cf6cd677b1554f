#pragma once
// Add-ons: packages that bring post-processing operators (one operator
// definition file), presets and effect textures from outside.
//
// A package is an INI file "<name>.vtaddon" (group "Addon") beside the
// sub-folders that hold its files. The import copies the package and its
// files into "Addons/" of the per-user folder and writes a list file
// "<name>.ini" there that names every copied file with its size. At every
// start the table reads each imported package into one of 128 records and
// accepts it by family, required program version and the recorded sizes;
// import and removal change only files, so they take effect at the next start.
//
// Packages and list files come from outside and may be damaged or hostile:
// - a sub-folder key is one plain name, resolved inside the package's folder;
//   only regular files are copied (no links), their count and sizes capped;
// - the import copies everything into a staging folder inside "Addons/" and
//   moves the files in only once every copy succeeded; the rename of its list
//   file is the moment it takes effect. A failed import leaves "Addons/" as it
//   was, and the start after a kill puts back or completes an interrupted one;
// - an add-on never takes over a file another add-on's list names (only an
//   identical copy may be shared), and removal leaves such files in place;
// - list files name paths relative to "Addons/" (older absolute ones are
//   taken only when they lie inside it), and removal and clean-up delete
//   only inside the per-user "Addons/" tree, following no link.
// The marker "Addon/hash" is a fixed number that tells our packages from
// other INI files; it is no proof of where a package comes from.
//
// No widgets: the main window shows the dialogs and message boxes and hands
// the answers in; every text a box shows is made here.

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <cstdint>
#include <functional>

struct sAddon
{
    bool bValid = false;
    QString sName;
    bool bTextures2d = false;
    bool bTextures3d = false;
    bool bTexturesAn = false;
    bool bTexturesLi = false;
    bool bTexturesNat = false;
    bool bTexturesCd0 = false;
    bool bTexturesCd2 = false;
    QString sPPXml;
    QString sSettings;
    QString sTextures;
    QString sXml;
    QString sPresets;
    int iAddonVersion = -1;
    int iFamily = -1;
    int iMajorVersion = -1;
    int iMinorVersion = -1;
    int iBuildVersion = -1;
    int iHash = 0;
    int iState = 0; // 0 accepted or not assessed, 1 wrong family or too new, 2 changed files
};

namespace AddonIdentity
{
inline constexpr int kFamily = 11;
// 1.19.2653 as major x 10,000,000 + minor x 100,000 + build.
inline constexpr qint64 kProgramVersion = 11902653;
inline constexpr const char *kProgramVersionText = "V1.19.02653";
// The value of "Addon/hash" in every package made for this program.
inline constexpr qint32 kAddonMarker = 0x41635478;
inline constexpr const char *kPackageSuffix = ".vtaddon";

// The coded version of a package's requirement, in 64 bits: a major part of
// 215 or more would wrap a 32-bit sum to a negative value, which passes.
qint64 RequiredVersion(const sAddon &addon);
} // namespace AddonIdentity

// Limits of what a package may bring.
namespace AddonLimits
{
inline constexpr int kMaxFiles = 4096;
inline constexpr qint64 kMaxDocumentBytes = 4 * 1024 * 1024; // a preset or the definition file
inline constexpr qint64 kMaxTextureBytes = 64 * 1024 * 1024;
// A list file names the package, its definition file and at most kMaxFiles others.
inline constexpr int kMaxListEntries = kMaxFiles + 2;
} // namespace AddonLimits

// What the import ended with; the window shows the box that belongs to it.
struct SAddonImportResult
{
    enum EOutcome
    {
        eNothing,      // no path given
        eIncompatible, // not a package of this product (suffix, family, marker, definition name)
        eTooNew,       // needs a later program version
        eFailed,       // a file could not be checked, read or written; nothing changed
        eConflict,     // a target belongs to another add-on; nothing changed
        eImported,
    };
    EOutcome outcome = eNothing;
    QString packageName; // the package file name F
    QString file;        // eFailed: the file at fault
    QString reason;      // eFailed: what was wrong with it
    QString addon;       // eConflict: this add-on, and the one the file belongs to
    QString otherAddon;
    int majorVersion = 0, minorVersion = 0, buildVersion = 0; // eTooNew
    int copied = 0;      // eImported: files copied (self-copies not counted)
    int entries = 0;     // eImported: entries of the list file

    // Title, text and whether the box is a warning.
    QString Title() const;
    QString Text() const;
    bool IsWarning() const { return outcome != eImported; }
};

struct SAddonRemoveResult
{
    bool found = false; // a list file with entries existed
    int deleted = 0;    // files deleted, the list file included
    QString Title() const;
    QString Text() const;
    bool IsWarning() const { return !found; }
};

class CAddonTable
{
public:
    static constexpr int kSlots = 128;
    using LogFunction = std::function<void(const QString &line)>;

    // userFolder: the per-user folder with its trailing "/". log: the lines
    // for standard output (unset: printed there).
    explicit CAddonTable(QString userFolder = QString(), LogFunction log = {});

    void SetUserFolder(QString userFolder) { m_strUserFolder = std::move(userFolder); }
    const QString &UserFolder() const { return m_strUserFolder; }
    // The per-user "Addons/" folder, with its trailing "/".
    QString AddonsFolder() const { return m_strUserFolder + QStringLiteral("Addons/"); }

    // ---- reading (addontable.cpp) ----
    // Fills the record from the package file; a file that is missing or cannot
    // be parsed leaves the defaults.
    static void LoadToStructure(const QString &path, sAddon *addon);
    // Rebuilds the whole table from "Addons/".
    void LoadAllInformation();
    bool IsValid(int i) const;
    QString GetPresetPrefix(int i) const;
    QString GetXmlName(int i) const;
    const std::array<sAddon, kSlots> &Addons() const { return m_Addons; }
    // Accepted, incompatible or changed at this start.
    int KnownCount() const;

    // ---- import (addontable_import.cpp) ----
    SAddonImportResult Import(QString packagePath);
    // Puts back or completes the imports a kill interrupted: their staging
    // folders ".import-XXXXXX" in "Addons/". Called by the clean-up first.
    void RecoverImports();

    // ---- removal, clean-up, information (addontable_remove.cpp) ----
    // There is a known add-on and a package file in "Addons/".
    bool HasRemovable() const;
    // Deletes the files the list of packageName (a package file name, no
    // folder) flags for removal, and the list file.
    SAddonRemoveResult Remove(const QString &packageName);
    // Deletes the presets and textures no list names, then empty folders.
    void CleanupFiles();
    // The rich text of the information box.
    QString InformationText(const QStringList &imported, const QStringList &removed) const;

    // ---- shared by the parts ----
    // A list file's entry as stored.
    struct SListEntry
    {
        QString name;
        bool hasSize = false;
        qint64 size = 0;
        bool remove = false;
        bool checkSize = false;
    };
    // The entries of a list file; amount: the stored Amount (0 when missing).
    // At most kMaxListEntries entries are read.
    static QList<SListEntry> ReadList(const QString &path, qint64 *amount = nullptr);
    // The absolute path a list names: a relative one below "Addons/", an
    // absolute one only when it lies inside it; empty for anything else.
    QString ResolveListedPath(const QString &name) const;
    // True when path lies inside the real "Addons/" tree: every folder on the
    // way is a real folder, no link.
    bool LiesInsideAddons(const QString &path) const;
    // The list file name of a package: its last extension replaced by ".ini".
    static QString ListFileName(const QString &packageName);
    // The package file name a list file in "Addons/" belongs to: the one its
    // first entry names, else its own name with the package suffix.
    QString PackageOfList(const QString &listName) const;
    // Every file the list files of "Addons/" name, but those of exceptList,
    // with the package file name of the list naming it.
    QHash<QString, QString> FilesNamedByLists(const QString &exceptList) const;
    // Files of a folder matching pattern (letter case ignored), sorted by name
    // with the case counting; links are left out when noLinks.
    static QStringList ListFiles(const QString &folder, const QString &pattern, bool noLinks);

    // For tests: a copy of the import fails for sources this answers true for,
    // as a full disk or a failing device would.
    static void SetCopyFault(std::function<bool(const QString &source)> fault);
    // For tests: asked before each step of an import that changes what a
    // start finds (every move into place, the rename of the list file, the
    // removal of the staging folder), numbered from 0. False stops the
    // import right there, its staging folder left as a kill would leave it.
    static void SetImportStepHook(std::function<bool(int step)> hook);

private:
    void Log(const QString &line) const;

    QString m_strUserFolder;
    LogFunction m_Log;
    std::array<sAddon, kSlots> m_Addons;
};
