#pragma once
// Display pictures for code that may run on any thread.
//
// A QPixmap may only be made on the GUI thread, yet the picture routines of
// the image model, the post-processing pipeline, the RAW module and the
// painters often run on worker threads. They fill a plain QImage and hand it
// to an OrvPixmapCreator; the creator has the main window make the pixmap on
// the GUI thread (at once when the caller is the GUI thread, otherwise through
// a queued call while the caller waits) and keeps it in m_Pixmap.
//
// The GUI thread must keep its event loop running while a worker waits here,
// and must never wait for a worker that is waiting for a picture.

#include <QtGui/QPixmap>

class QImage;

class OrvPixmapCreator
{
public:
    // No picture: m_pImage and m_Pixmap stay null.
    OrvPixmapCreator() = default;
    // Makes the picture of the image; m_Pixmap holds it on return. The image
    // must stay alive until then and is never freed here.
    explicit OrvPixmapCreator(QImage* pImage);

    // The same for an existing creator; the previous picture is replaced.
    void Create(QImage* pImage);

    QImage* m_pImage = nullptr;  // not owned
    QPixmap m_Pixmap;
};
