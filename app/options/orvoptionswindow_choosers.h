#pragma once
// What the options dialog asks of the system while it is built and used: a
// folder or a program chosen by the user, and the size of the disk that
// holds the per-user folder. Each has a replacement for tests, which cannot
// answer a file dialog and cannot choose the disk they run on.

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace OptionsChoosers {

// Returns the chosen folder, or an empty text when the user cancelled.
using FolderChooser = std::function<QString(QWidget *parent, const QString &title, const QString &start)>;
// Returns the chosen file, or an empty text when the user cancelled.
using FileChooser =
    std::function<QString(QWidget *parent, const QString &title, const QString &start, const QString &filter)>;
// Writes the total and the free size in GB of the volume that holds the
// 8-bit path; -1 for both when it cannot be queried.
using DiskSpaceProbe = std::function<void(const char *path, double *total, double *freeSpace)>;

// Each takes a replacement; an empty function restores the system's own.
void SetFolderChooser(FolderChooser chooser);
void SetFileChooser(FileChooser chooser);
void SetDiskSpaceProbe(DiskSpaceProbe probe);

QString ChooseFolder(QWidget *parent, const QString &title, const QString &start);
QString ChooseFile(QWidget *parent, const QString &title, const QString &start, const QString &filter);
void QueryDiskSpace(const char *path, double *total, double *freeSpace);

} // namespace OptionsChoosers
