#pragma once
// The export area that the post-processing dock and the operator dock both
// show: a button per host program that sends the result back to the program
// that handed the picture over, and in filter-plug-in mode a cancel button
// that ends the program without a result. Which host receives the result is
// decided by the main window from the stored hand-over, not by the button;
// only the matching button is shown, so the two agree.

#include <QtCore/QString>

#include <array>

class QPushButton;
class QWidget;

namespace ExportArea
{
enum EButton
{
    eLIGHTROOM = 0,
    ePHOTOSHOP,
    ePHOTOSHOP_ELEMENTS,
    eCANCEL,
    eBUTTON_COUNT
};
using Buttons = std::array<QPushButton *, eBUTTON_COUNT>;

// One flat button of the area: the theme icon, two blanks before the label,
// the label as tool tip heading; hidden until a hand-over names its host.
QPushButton *CreateButton(QWidget *parent, const char *iconName, const QString &label, const QString &tooltip,
                          int height);

// Shows exactly the buttons of the hand-over: the host's button when the
// application is "Lightroom", "Photoshop" or "Photoshop Elements", the cancel
// button when the plug-in type is "FILTER" (exact, case-sensitive). Null
// buttons are skipped.
void ShowFor(const Buttons &buttons, const QString &application, const QString &pluginType);

// The host buttons green, the cancel button red, in the current style.
void SetStyles(const Buttons &buttons);

// What the buttons do, through the main window's dock host (nothing without
// one): hand the result to the importing host, or end the program without
// asking to save the project. A window that refuses to close keeps the
// question, so closing later still asks before unsaved work is dropped.
void SendToHost();
void CancelProgram();
} // namespace ExportArea
