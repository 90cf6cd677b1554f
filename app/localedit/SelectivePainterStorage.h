#pragma once
// The selective painter in a project: the sub-folder "SelectivePainter" of
// the project's data folder with "SelectivePainter.ini" (versions, the two
// resolutions, one group per record) and one raw file per buffer that holds
// content. The painter window's project hooks call these two functions.
//
// A save writes the whole set under staged names and puts it in place only
// when every file was written; it deletes only the painter's own names, and
// never writes over a folder of a newer version. A load checks the stored
// resolutions and every raw file before it clears anything, so a damaged
// folder leaves the masks in memory as they were.

#include <QtCore/QString>

class ISelectivePainterWindow;

namespace SelectivePainterStorage {

inline const QString STR_DIR_NAME = QStringLiteral("SelectivePainter");
inline const QString STR_SETTINGS_FILE = QStringLiteral("SelectivePainter.ini");
inline const QString ID_FILE_VERSION_MAJOR = QStringLiteral("VersionMajor");
inline const QString ID_FILE_VERSION_MINOR = QStringLiteral("VersionMinor");
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 3;
// Sides above this are refused before anything is allocated.
constexpr int kMaxSide = 65535;

struct SOutcome
{
    bool ok = true;
    // The file or folder the failure is about, and a line for the user.
    QString file;
    QString message;
};

QString SettingsFilepath(const QString &folder);

SOutcome SaveProject(ISelectivePainterWindow &window, const QString &dataFolder);
SOutcome LoadProject(ISelectivePainterWindow &window, const QString &dataFolder);

} // namespace SelectivePainterStorage
