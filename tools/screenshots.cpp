// Pictures of the program for a look at its layout: starts the program as a
// user does (the same start as "acutix", with the build tree as its
// installation) and writes, into the folder given:
//   startscreen.png          the window as it comes up
//   postprocessing.png       the window in post-processing mode without a photo
//   docks.png, presetsdock.png, postprocessingdock.png
//                            with a photo: the window after opening it, once
//                            every preset tile is rendered, and its two docks
//   options_*.png            the four tabs of the options dialog
//
//   acutix-screenshots FOLDER [PHOTO]
//
// It lies in bin/ beside the program. Without a display it needs the
// offscreen platform (QT_QPA_PLATFORM=offscreen) or xvfb-run -a; tools/run
// --screenshots FOLDER [IMAGE] builds and runs it.

#include "app/frame/startup.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

QString g_strFolder;
QString g_strPhoto;
int g_iFailures = 0;

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Save(QWidget *pWidget, const char *pcName)
{
    const QString strPath = g_strFolder + QLatin1Char('/') + QLatin1String(pcName);
    if (pWidget && pWidget->grab().save(strPath, "PNG")) {
        std::printf("%s\n", qPrintable(strPath));
        return;
    }
    std::fprintf(stderr, "could not write %s\n", qPrintable(strPath));
    ++g_iFailures;
}

bool AllTilesReady(const OrvPresetsDockWidget &dock)
{
    for (int i = 0; i < dock.GetPresetGroupBoxCount(); ++i)
        if (!dock.GetPresetGroupBox(i)->m_bPreviewReady)
            return false;
    return true;
}

int TakePictures(OrvMainWindow &window)
{
    window.resize(1500, 950);
    window.show();
    Settle();
    Save(&window, "startscreen.png");

    window.updateDockWidgets(OrvMainWindow::ePOSTPROCESSING_DOCK);
    Settle();
    Save(&window, "postprocessing.png");

    if (!g_strPhoto.isEmpty()) {
        window.loadImage(g_strPhoto);
        if (!window.m_pExposureSeries) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(g_strPhoto));
            ++g_iFailures;
        } else {
            // The presets dock is hidden in every mode (showing it asks the
            // window for its mode, which hides it again): shown for the
            // picture only, with every tile rendered.
            OrvPresetsDockWidget &presets = *window.m_pPresetsDockWidget;
            {
                const QSignalBlocker blocker(&presets);
                presets.show();
            }
            presets.CreateAllPreviews(true);
            QElapsedTimer waited;
            waited.start();
            while (!AllTilesReady(presets) && waited.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (!AllTilesReady(presets))
                std::fprintf(stderr, "not every preset tile was rendered within a minute\n");
            Settle();
            Save(&window, "docks.png");
            Save(&presets, "presetsdock.png");
            Save(window.m_pPostProcessingDockWidget, "postprocessingdock.png");
        }
    }

    OrvOptionsWindow *pOptions = window.m_pOptionsWindow;
    if (!pOptions) {
        std::fprintf(stderr, "the window has no options dialog\n");
        return 1;
    }
    pOptions->show();
    const char *names[] = {"options_programm.png", "options_export.png", "options_speicherformate.png",
                           "options_automatiken.png"};
    const int iTabs = std::min(pOptions->m_pTabWidget->count(), 4);
    for (int i = 0; i < iTabs; ++i) {
        pOptions->m_pTabWidget->setCurrentIndex(i);
        Settle();
        Save(pOptions, names[i]);
    }
    pOptions->hide();
    return g_iFailures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [PHOTO]\n", argv[0]);
        return 2;
    }
    g_strFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (argc == 3)
        g_strPhoto = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    if (!QDir().mkpath(g_strFolder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 2;
    }

    // The program's start sees no arguments of its own.
    std::vector<char *> arguments{argv[0], nullptr};
    int iCount = 1;
    SStartupEnvironment environment;
    environment.eventLoop = TakePictures;
    return RunAcutix(iCount, arguments.data(), environment);
}
