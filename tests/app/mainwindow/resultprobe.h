#pragma once
// Samples of the window's current result and of a saved 16-bit picture, for
// the tests that check where an edit changed the photo.

#include "app/mainwindow/orvmainwindow.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QString>
#include <QtGui/QAction>

#include <cstddef>

namespace resultprobe {

// The first channel of the window's current result at a pixel of a photo of
// photoWidth x photoHeight (the result may be the smaller preview); -1
// without a result.
inline int ResultAt(OrvMainWindow &window, int x, int y, int photoWidth, int photoHeight)
{
    int width = 0;
    int height = 0;
    const unsigned short *result = window.GetActualResultBuffer(&width, &height);
    if (!result || width < 1 || height < 1)
        return -1;
    const int rx = x * width / photoWidth;
    const int ry = y * height / photoHeight;
    return result[(size_t(ry) * width + rx) * 3];
}

// The red sample of a 16-bit RGB bitmap at (x, y), counted from the top.
inline int RedAt(FIBITMAP *bitmap, int x, int y)
{
    const int height = int(FreeImage_GetHeight(bitmap));
    const auto *row = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(bitmap, height - 1 - y));
    return row[x].red;
}

// Saves the window's result through "Ergebnisbild speichern..." into the
// folder, the save dialog and the overwrite question answered, and reads the
// file back; the dialog and question are the program's own again afterwards.
class CResultSaver
{
public:
    CResultSaver(OrvMainWindow &window, const CFixtureFolder &folder) : m_Window(window), m_Folder(folder)
    {
        OrvMainWindow::SetSaveResultQuestion([](const QString &) { return true; });
        OrvMainWindow::SetResultSaveDialog(
            [this](QWidget *, const QString &, const QString &, const QString &, const QString &) { return m_strTarget; });
    }
    ~CResultSaver()
    {
        OrvMainWindow::SetResultSaveDialog({});
        OrvMainWindow::SetSaveResultQuestion({});
    }
    CResultSaver(const CResultSaver &) = delete;
    CResultSaver &operator=(const CResultSaver &) = delete;

    BitmapPtr Save(const QString &name)
    {
        m_strTarget = m_Folder.Path(name);
        m_Window.m_pSaveResultImageAct->trigger();
        return BitmapPtr(FreeImage_Load(FIF_TIFF, m_strTarget.toLocal8Bit().constData(), 0));
    }

private:
    OrvMainWindow &m_Window;
    const CFixtureFolder &m_Folder;
    QString m_strTarget;
};

} // namespace resultprobe
