// Display pictures for code on any thread: the creator and the main window's
// side of the hand-over to the GUI thread.

#include "app/mainwindow/orvpixmapcreator.h"

#include "app/mainwindow/orvmainwindow.h"
#include "engine/core/MP_calc_display.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>
#include <QtGui/QImage>

namespace
{
bool IsGuiThread()
{
    const QCoreApplication* pApplication = QCoreApplication::instance();
    return pApplication && QThread::currentThread() == pApplication->thread();
}

QPixmap PixmapOf(const QImage* pImage)
{
    return pImage ? QPixmap::fromImage(*pImage) : QPixmap();
}
} // namespace

OrvPixmapCreator::OrvPixmapCreator(QImage* pImage)
{
    Create(pImage);
}

void OrvPixmapCreator::Create(QImage* pImage)
{
    m_pImage = pImage;
    if (g_pOrvMainWindow) {
        g_pOrvMainWindow->CreatePixmapThreadSafe(this);
    } else if (IsGuiThread()) {
        // Before the main window exists (and after it is gone) only the GUI
        // thread can have a picture.
        m_Pixmap = PixmapOf(m_pImage);
    } else {
        m_Pixmap = QPixmap();
    }
}

void OrvMainWindow::CreatePixmapThreadSafe(OrvPixmapCreator* pCreator)
{
    if (!pCreator)
        return;

    if (IsGuiThread()) {
        // An ordinary call. The request slot is left alone: a worker's request
        // may be pending in it while the GUI thread renders a picture itself.
        pCreator->m_Pixmap = PixmapOf(pCreator->m_pImage);
        return;
    }

    // One worker request at a time owns the slot, so that requests of several
    // threads never overwrite each other's creator.
    QMutexLocker request(&m_PixmapRequestMutex);
    {
        QMutexLocker lock(&m_PixmapMutex);
        m_pPixmapCreator = pCreator;
        m_bPixmapCreated = false;
    }
    emit CreatePixmapThreadSafeSignal();

    QMutexLocker lock(&m_PixmapMutex);
    while (!m_bPixmapCreated)
        m_PixmapWaitCondition.wait(&m_PixmapMutex, 5);
    m_pPixmapCreator = nullptr;
}

void OrvMainWindow::CreatePixmapThreadSafeSlot()
{
    QMutexLocker lock(&m_PixmapMutex);
    // A call without a pending request (or a second call for one already
    // served) has nothing to do.
    if (!m_pPixmapCreator || m_bPixmapCreated)
        return;
    m_pPixmapCreator->m_Pixmap = PixmapOf(m_pPixmapCreator->m_pImage);
    m_bPixmapCreated = true;
    m_PixmapWaitCondition.wakeAll();
}

void OrvMainWindow::CreatePixmap(QPixmap& pixmap, const unsigned short* pusBuffer, int width, int height) const
{
    if (!pusBuffer || width <= 0 || height <= 0)
        return;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return;
    // QImage rows are 32-bit aligned, so a Format_RGB32 picture is one packed
    // block of 0xAARRGGBB values.
    if (MP_UI_ConvertRGB48toARGB8888(width, height, pusBuffer, reinterpret_cast<uint32_t*>(image.bits())) != 0)
        return;
    pixmap = QPixmap::fromImage(image);
}
