#pragma once
// The main window's side of the interface style: the style file in the
// per-user folder, the application-wide sheet, the fixed sheets of the send-to
// menu and the red and green buttons, the check marks and titles of the style
// and font-size menus, and the names of every icon the window asks for.
//
// The codes themselves (colours, radii, font sizes) are resolved by the
// frame's style engine (app/frame/guistyle.h), which every window shares.

#include "app/frame/guistyle.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QWidget;

namespace OrvStyle {

// "stylecode.ini" in the per-user folder (which ends in "/").
QString StyleSettingsFile(const QString &userPath);

// Each reader opens the file afresh, reads its one key, writes one line to
// standard output and returns the value. A missing file gives the first-start
// style; a file without the key gives 0 (false).
int ReadStyleCode(const QString &file);
int ReadStyleColor(const QString &file);
bool ReadStyleBorder(const QString &file);
int ReadStyleFontSize(const QString &file);

// The four readers in the order code, colour, corners, font size.
GUI::SStyleState ReadStyleState(const QString &file);

// Writes the four keys, creating the file and its folder when missing.
void WriteStyleState(const QString &file, const GUI::SStyleState &state);

// Installs the current style as the resolver of every widget's style codes;
// currentState is asked on every resolution, so a change of style needs no
// new installation.
void InstallStyleResolver(std::function<GUI::SStyleState()> currentState);

// The application sheet ":/styles/style_flat.css" with its codes replaced;
// a null text when the resource cannot be read.
QString ApplicationStyleSheet(const GUI::SStyleState &state);

// Sets the application sheet on the window; an unreadable resource leaves
// the window's current sheet. Returns whether a sheet was set. The first call
// also makes the application's widget style draw the icons of disabled
// buttons faded: the framework's greyed icons stay as light as before on the
// dark styles, and the sheet cannot reach an icon.
bool ApplyApplicationStyleSheet(QWidget *window, const GUI::SStyleState &state);

// The send-to menu's sheet (its font stays 11 px bold for every font size).
QString SendToMenuStyleSheet(const GUI::SStyleState &state);
void StyleSendToMenu(QMenu *menu, const GUI::SStyleState &state);

// The marked buttons: alike but for the normal background.
QString RedButtonStyleSheet(const GUI::SStyleState &state);
QString GreenButtonStyleSheet(const GUI::SStyleState &state);
void SetButtonStyleRed(QPushButton *button, const GUI::SStyleState &state);
void SetButtonStyleGreen(QPushButton *button, const GUI::SStyleState &state);

// One entry of the style menu: the style code, the text ID of its name and
// its icon's theme name.
struct SStyleMenuEntry
{
    int code;
    const char *nameId;
    const char *iconName;
};

// The eight styles in the order of the window's style actions: the free
// style first, then "StyleSheet 1" to "StyleSheet 7".
const std::array<SStyleMenuEntry, 8> &StyleMenuEntries();

// Titles the style menu after the current style, gives it the style's icon
// and checks exactly that style's action. A code outside the table leaves
// title and icon and checks no action.
void UpdateStyleMenu(QMenu *styleMenu, const std::array<QAction *, 8> &styleActions, int styleCode);

// Gives the font-size menu the icon of the code and checks exactly the
// action of that code; the title stays.
void UpdateFontSizeMenu(QMenu *fontMenu, const std::array<QAction *, 3> &fontSizeActions, int fontSizeCode);

// The theme name of every icon the main window, its menus and tool bars ask
// for. The drawings are made by tools/make_icons.py.
const QStringList &ShellIconNames();

} // namespace OrvStyle
