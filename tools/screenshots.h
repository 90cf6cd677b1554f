#pragma once
// What the picture tool's pages share (tools/screenshots.cpp and
// tools/screenshots_docks.cpp): the folder the pictures go to, the waits
// for the window, and the writing of a picture.

#include <QtCore/QString>

class OrvMainWindow;
class QPixmap;
class QWidget;

namespace Screenshots {

// The folder given on the command line, absolute.
extern QString g_strFolder;
// Pictures that could not be written; the tool's exit code tells of them.
extern int g_iFailures;

// Lets the window lay itself out and paint.
void Settle();
// Waits until the computation a setting started has ended, and one it had
// to keep waiting as well.
void WaitForResult(OrvMainWindow &window);
// Writes the picture as FOLDER/name and prints the path.
void SavePicture(const QPixmap &picture, const char *pcName);
void Save(QWidget *pWidget, const char *pcName);

// The pages of tools/screenshots_docks.cpp, each with the photo open.
// The post-processing dock's panels that every window mode hides, shown.
void TakeHiddenPanelPictures(OrvMainWindow &window);
// The expert mode, opened from a project that stores it, and the
// preset-combining window.
void TakeExpertModePictures(OrvMainWindow &window);
// The HDR view, then the groups its two docks keep hidden, shown.
void TakeHdrViewPictures(OrvMainWindow &window);
// The region-geometry editor with three shapes, and the project holding them
// written into the pictures' folder.
void TakeGeometryPainterPictures(OrvMainWindow &window);
// The web-animation panel shown, and both exports started from it into
// "webanim/" of the picture folder (tools/screenshots_webanim.cpp).
void TakeWebAnimationPictures(OrvMainWindow &window);

// The super-resolution compare window in modes 0 and 2 over the open photo
// (tools/screenshots_localedit.cpp).
void TakeCompareWindowPictures(OrvMainWindow &window);

// The add-on pages of tools/screenshots_addons.cpp: the import of package
// (none when empty), the information box, and the analogue-film preset of
// an accepted add-on on the open photo.
void TakeAddonPictures(OrvMainWindow &window, const QString &package, bool photoOpen);

} // namespace Screenshots
