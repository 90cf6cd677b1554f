#pragma once

// The application's cursors, drawn as 32 by 32 pictures with fixed hot spots.
// They hold the framework's arrow from the construction of the application
// object until Init has run.

#include <QtGui/QCursor>

class OrvCursor
{
public:
    static QCursor Arrow;
    static QCursor Pipette;
    static QCursor ClosedHand;
    static QCursor OpenHand;
    static QCursor Cross;
    static QCursor Paint;
    static QCursor PaintStamp;
    static QCursor Smooth;
    static QCursor SmoothStamp;
    static QCursor DeGhost;
    static QCursor Clear;
    static QCursor ClearStamp;
    static QCursor DragDirection;
    static QCursor Fill;

    // Loads the pictures and builds the cursors; needs the GUI application.
    static void Init();
    // Puts the arrow back into every member. Called while the application
    // object still exists, it frees the pictures before the framework that
    // made them is gone.
    static void Release();
};
