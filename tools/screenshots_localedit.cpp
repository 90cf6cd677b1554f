// The picture tool's page of the super-resolution compare window, which no
// control of the program opens yet: the photo's current result stands in for
// the zoomed picture and a half-size copy of it for the original, and the
// window is shown in its split mode (0) and its side-by-side mode (2).

#include "tools/screenshots.h"

#include "app/localedit/SRCompareWindow.h"
#include "app/mainwindow/orvmainwindow.h"
#include "engine/core/MP_calc_display.h"

#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>

#include <cstdio>
#include <vector>

namespace Screenshots {

void TakeCompareWindowPictures(OrvMainWindow &window)
{
    CSRCompareWindow *pCompare = window.m_pSRCompareWindow;
    int width = 0;
    int height = 0;
    const unsigned short *pResult = window.GetActualResultBuffer(&width, &height);
    if (!pCompare || !pResult || width < 2 || height < 2) {
        std::fprintf(stderr, "no compare window or no result to compare\n");
        ++g_iFailures;
        return;
    }
    std::vector<uint16_t> original(size_t(width / 2) * (height / 2) * 3);
    MP_MT_zoomPreviewPicture(pResult, original.data(), float(width / 2), float(height / 2), float(width / 2),
                             float(width), float(height), 0.0f, 0.0f, float(width), float(height));
    MP_SRCOMPARE_DATA data;
    data.zoomed = pResult;
    data.zoomedWidth = width;
    data.zoomedHeight = height;
    data.original = original.data();
    data.originalWidth = width / 2;
    data.originalHeight = height / 2;
    data.initialCenterX = 0.4f;
    data.initialCenterY = 0.45f;
    QTimer::singleShot(0, pCompare, [pCompare] {
        Settle();
        Save(pCompare, "srcompare_mode0.png");
        pCompare->TopControls()->Button(CSuRe_TopControls::eSIDEBYSIDE_ZOOMED_LEFT)->click();
        Settle();
        Save(pCompare, "srcompare_mode2.png");
        pCompare->PageControls()->DiscardButton()->click();
    });
    std::printf("compare window: %d (1 = discarded)\n", pCompare->Show(data));
}

} // namespace Screenshots
