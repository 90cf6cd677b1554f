#include "app/frame/orvcursor.h"

#include "app/frame/guistyle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtGui/QPixmap>

// A cursor built before the application object has no data yet (using it
// would crash) and cannot get any: its picture needs the application. The
// members are therefore set to the arrow as soon as the application exists
// (SetDefaultCursors below).
QCursor OrvCursor::Arrow;
QCursor OrvCursor::Pipette;
QCursor OrvCursor::ClosedHand;
QCursor OrvCursor::OpenHand;
QCursor OrvCursor::Cross;
QCursor OrvCursor::Paint;
QCursor OrvCursor::PaintStamp;
QCursor OrvCursor::Smooth;
QCursor OrvCursor::SmoothStamp;
QCursor OrvCursor::DeGhost;
QCursor OrvCursor::Clear;
QCursor OrvCursor::ClearStamp;
QCursor OrvCursor::DragDirection;
QCursor OrvCursor::Fill;

namespace {

// A hot spot of -1, -1 stands for the centre of the picture.
struct SCursorEntry
{
    QCursor* pCursor;
    const char* pcName;
    int iHotX;
    int iHotY;
};

const SCursorEntry CURSORS[] = {
    {&OrvCursor::Arrow, "Arrow", 0, 0},
    {&OrvCursor::Pipette, "Pipette", 0, 31},
    {&OrvCursor::ClosedHand, "ClosedHand", 8, 8},
    {&OrvCursor::OpenHand, "OpenHand", 8, 8},
    {&OrvCursor::Cross, "Cross", -1, -1},
    {&OrvCursor::Paint, "Paint", 0, 0},
    {&OrvCursor::PaintStamp, "PaintStamp", 0, 0},
    {&OrvCursor::Smooth, "Smooth", 0, 0},
    {&OrvCursor::SmoothStamp, "SmoothStamp", 0, 0},
    {&OrvCursor::DeGhost, "DeGhost", 0, 0},
    {&OrvCursor::Clear, "Clear", 0, 0},
    {&OrvCursor::ClearStamp, "ClearStamp", 0, 0},
    {&OrvCursor::DragDirection, "DragDirection", 8, 8},
    {&OrvCursor::Fill, "Fill", 10, 21},
};

} // namespace

void OrvCursor::Init()
{
    GUI::InitFrameResources();
    for (const SCursorEntry& entry : CURSORS) {
        const QString strPath = QStringLiteral(":/cursor/Cursor_") + QLatin1String(entry.pcName) + QStringLiteral(".png");
        const QPixmap pixmap(strPath);
        if (pixmap.isNull()) {
            // A cursor without a picture would be invisible; the arrow stays.
            qWarning("OrvCursor::Init: cannot load %s", qPrintable(strPath));
            continue;
        }
        const int iHotX = entry.iHotX < 0 ? pixmap.width() / 2 : entry.iHotX;
        const int iHotY = entry.iHotY < 0 ? pixmap.height() / 2 : entry.iHotY;
        *entry.pCursor = QCursor(pixmap, iHotX, iHotY);
    }
}

void OrvCursor::Release()
{
    for (const SCursorEntry& entry : CURSORS)
        *entry.pCursor = QCursor(Qt::ArrowCursor);
}

static void SetDefaultCursors()
{
    OrvCursor::Release();
}
Q_COREAPP_STARTUP_FUNCTION(SetDefaultCursors)
