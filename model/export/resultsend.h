#pragma once
// The file side of handing the result image to another program: the
// installed products of the family, the private folder sent files are
// written to, and the names they get. Nothing here writes a picture, starts
// a program or touches a widget; the main window does that
// (app/mainwindow/orvmainwindow_send.cpp).

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The installed family products, in the order they are offered: lower
// family numbers first, within one family higher version numbers first.
struct SFamilyProducts
{
    QStringList names;    // display names
    QStringList programs; // the executable that starts each one
};

// Reads the family registry folder (one INI file per product, written by
// the products themselves). A product counts as installed while its
// executable "Path" + "/" + "Display_Name" is a regular executable file;
// that path is what starts it. Versions outside 0 to 4, negative families
// and this program's own entry (family 11, version 3) are never offered.
// Writes the list found to standard output.
SFamilyProducts FindFamilyProducts(const QString &folder);

// The remembered family product ("Selected" in "selectedexternal.ini" of
// the per-user folder); empty when none is remembered.
QString ReadSelectedFamilyProduct(const QString &userFolder);
bool WriteSelectedFamilyProduct(const QString &userFolder, const QString &name);

// The ending of the options' save format for sending: 0 ".tif", 1 ".jpg",
// anything else ".tiff".
QString SendEndingOfFormat(int code);

// The file a sent picture is written to: folder + name + ending, or, when
// that exists already and existing files are kept (outside filter-plug-in
// mode), the name with "_YYYYMMDD_hhmmss" of now; should that exist as well,
// a counter "_2", "_3" ... follows the time, so that no file is ever
// written over. folder ends in "/".
QString SendTargetPath(const QString &folder, const QString &name, const QString &ending, bool keepExisting,
                       const QDateTime &now);

// The folder sent files wait in while another program opens them. It lies
// in the per-user folder, is readable by its owner only, and the program
// deletes nothing in it but the files it wrote there itself, which it
// remembers in a small list beside them. A folder of that name that is a
// link, or no folder, is refused.
class CExportFolder
{
public:
    // folder ends in "/".
    explicit CExportFolder(QString folder);

    const QString &Path() const { return m_strFolder; }

    // Makes the folder when it is missing and deletes the files sent from
    // it before (each path removed goes to standard output). False, with
    // the reason in error, when the folder cannot be used.
    bool Prepare(QString *error);

    // Adds a file name to the list of files written here, before the file
    // is written. False when the list could not be saved; the file must
    // then not be written, or it would never be cleaned up.
    bool Remember(const QString &fileName, QString *error);

    // The list file's name inside the folder.
    static QString ListFileName();

private:
    QStringList ReadList() const;
    bool WriteList(const QStringList &names) const;

    QString m_strFolder;
};
