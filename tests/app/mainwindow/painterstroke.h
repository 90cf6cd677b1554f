#pragma once
// A "darker" stroke painted as the photographer paints it, in the real main
// window: the post-processing dock's painter button opens the painter on the
// photo, the mask is activated and a stroke along one photo row is painted
// with mouse events.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_PushButton.h"
#include "app/localedit/SePa_Image.h"
#include "app/localedit/SePa_MaskControls.h"
#include "app/localedit/SePa_PaintControls.h"
#include "app/localedit/SePa_Panels.h"
#include "app/localedit/SelectivePainter.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "tests/support/gui_input.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>

#include <functional>
#include <vector>

// The mask the stroke goes into ("darker", the second standard mask).
inline CSePa_MaskDescription DarkerMask()
{
    return CSePa_MaskDescription(CSePa_MaskDescription::eTYPE_STANDARD, 1);
}

// Opens the painter with the post-processing dock's button and runs the
// steps once it shows (the dock recomputes first); the steps close it.
inline void InPainter(OrvMainWindow &window, const std::function<void()> &steps)
{
    CSelectivePainter *painter = window.m_pSelectivePainter;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!painter->isVisible())
            return;
        poll.stop();
        steps();
    });
    poll.start(5);
    window.m_pPostProcessingDockWidget->m_pSelectivePainterOpenButton->click();
}

// In the open painter: activates the "darker" mask and paints along photo
// row y from x0 to x1, on a photo of photoWidth x photoHeight pixels. True
// when the mask holds the stroke at its middle.
inline bool PaintDarkerStrokeInPainter(CSelectivePainter &painter, int photoWidth, int photoHeight, int y, int x0,
                                       int x1)
{
    painter.MaskControls()->SubTypeSelector()->setCurrentIndex(1); // "darker"
    painter.MaskControls()->ActivateButton()->click();
    painter.PaintControls()->EditButton(0)->click();
    CSePa_Image *view = painter.ImageView();
    const Helper::CRect r = view->PaintingRect();
    auto at = [&](int x, int row) {
        return QPoint(r.left + int((x + 0.5) * r.Width() / photoWidth),
                      r.top + int((row + 0.5) * r.Height() / photoHeight));
    };
    TestInput::SendMouse(view, QEvent::MouseMove, at(x0, y));
    TestInput::SendMouse(view, QEvent::MouseButtonPress, at(x0, y));
    for (int x = x0; x <= x1; x += 10)
        TestInput::SendMouse(view, QEvent::MouseMove, at(x, y));
    TestInput::SendMouse(view, QEvent::MouseButtonRelease, at(x1, y));
    return *painter.MaskContainer().AccessSelectedMask().Pixel((x0 + x1) / 2, y) > 0;
}

// The stroke above in a painter opened for it and closed after it.
inline bool PaintDarkerStroke(OrvMainWindow &window, int photoWidth, int photoHeight, int y, int x0, int x1)
{
    bool painted = false;
    InPainter(window, [&] {
        painted = PaintDarkerStrokeInPainter(*window.m_pSelectivePainter, photoWidth, photoHeight, y, x0, x1);
        window.m_pSelectivePainter->PageControls()->CloseButton()->click();
    });
    return painted;
}

// The samples of a mask, row by row.
inline std::vector<unsigned short> MaskSamples(const CSePa_MaskBuffer &mask)
{
    std::vector<unsigned short> samples;
    samples.reserve(size_t(mask.Width()) * mask.Height());
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            samples.push_back(*mask.Pixel(x, y));
    return samples;
}
