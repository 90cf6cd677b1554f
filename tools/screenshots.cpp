// Pictures of the program for a look at its layout: starts the program as a
// user does (the same start as "acutix", with the build tree as its
// installation) and writes, into the folder given:
//   startscreen.png          the window as it comes up
//   postprocessing.png       the window in post-processing mode without a photo
//   docks.png, presetsdock.png, postprocessingdock.png
//                            with a photo: the window after opening it, once
//                            every preset tile is rendered, and its two docks
//   geometry_painter.png, geometryshapes.acutixProject
//                            with a photo, last: the region-geometry editor
//                            opened on the sharpening operator holding three
//                            shapes, one selected, every mask shown; and the
//                            project with those shapes, in the expert's mode
//   expertmode.png, expertmode_dock.png, presetcombine.png
//                            with a photo: the window and the
//                            post-processing dock in the expert's editing
//                            mode, opened from a project that stores it with
//                            the neutral preset (both built-in operators
//                            bound, the tone-mapping operator's page shown);
//                            then the preset-combining window, neutral plus
//                            the next preset
//   options_*.png            the four tabs of the options dialog
//   about.png                the about window, opened by its menu entry
//   gradient.png             the gradient-preset window
//   variantbrowser_marked.png, variantbrowser.png
//                            the variant browser with 24 generated tiles and
//                            one marked: the marked one framed while no tile
//                            is hovered, then one hovered
//   original.png, structure1.png, film.png, red_filter.png, tone3.png,
//   night.png, panels.png    with a photo: the post-processing dock's panels
//                            that every window mode hides, shown; the main
//                            result before and after each setting, made one
//                            after another through the panels' own controls
//                            (structure type 1, the film look "Tungsten
//                            Cinema", the red filter, colour tone 3, the
//                            light effect "night"), then the dock's part
//                            with the panels
//   tonemapping_night.png, tonemapping_daylight.png
//                            the light effect where it acts: the preset's
//                            first tone-mapping operator switched on in the
//                            operator list, at night, then by daylight
//   hdr_view_plain.png, hdr_view.png, hdr_operatordock.png,
//   hdr_exposuredock.png     with a photo: the window in the HDR view (the
//                            photo's, entered as a new document enters it),
//                            then with the groups of the operator dock
//                            ("HDR algorithms") and the exposure dock shown
//                            that every mode keeps hidden, and the two
//                            docks' whole contents
//   statistics.png           with a photo: the statistics window, run by
//                            the window's statistics action after the photo
//                            was opened
//   panorama.png, panorama_turned.png
//                            with a photo: the panorama viewer on its
//                            result, run by the viewer's action, once the
//                            view has come to rest, then again after a drag
//                            of 150 pixels has turned it
//   geometry_crop_rotate.png with a photo: the window with the photo opened
//                            afresh, cropped by the series' crop command to
//                            its middle 80 % and turned 90 degrees to the
//                            right
//   texture_selector.png     the texture selector for a slider over the 18
//                            bokeh-aperture slots (filled in memory by the
//                            texture maker), its current texture outlined
//   rawformat_olympus.png    the supported RAW cameras window, opened by its
//                            menu entry with the producer Olympus chosen
//   shortcuts.png            the keyboard-shortcut overview, opened by its
//                            menu entry
//
//   acutix-screenshots FOLDER [PHOTO]
//   acutix-screenshots --addons FOLDER [PACKAGE] [PHOTO]
//                            only the add-on pages (tools/screenshots_addons.cpp):
//                            PACKAGE (a ".vtaddon" file) imported, the
//                            information box, and with a photo its result
//                            through an accepted add-on's analogue-film preset
//
// It lies in bin/ beside the program. Without a display it needs the
// offscreen platform (QT_QPA_PLATFORM=offscreen) or xvfb-run -a; tools/run
// --screenshots FOLDER [IMAGE] builds and runs it.

#include "tools/screenshots.h"
#include "tools/toolarguments.h"

// The pages of the docks are in tools/screenshots_docks.cpp.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvaboutwindow.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/frame/orvapplication.h"
#include "app/frame/orvgradientwindow.h"
#include "app/frame/orvslider.h"
#include "app/startup/startup.h"
#include "app/mainwindow/orvmainwindow_savecrop.h"
#include "app/mainwindow/engineguard.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/mainwindow/orvpanoramaview.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/tools/OrvTextureSelector.h"
#include "app/tools/orvrawformatwindow.h"
#include "app/tools/orvshortcutwindow.h"
#include "app/tools/orvstatisticwindow.h"
#include "app/views/orvimagepreview.h"
#include "model/exposureseries.h"
#include "tools/texturemaker.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QColor>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Screenshots {

QString g_strFolder;
int g_iFailures = 0;

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void SavePicture(const QPixmap &picture, const char *pcName)
{
    const QString strPath = g_strFolder + QLatin1Char('/') + QLatin1String(pcName);
    if (!picture.isNull() && picture.save(strPath, "PNG")) {
        std::printf("%s\n", qPrintable(strPath));
        return;
    }
    std::fprintf(stderr, "could not write %s\n", qPrintable(strPath));
    ++g_iFailures;
}

void Save(QWidget *pWidget, const char *pcName)
{
    SavePicture(pWidget ? pWidget->grab() : QPixmap(), pcName);
}

// Waits until the computation a setting started has ended, and one it
// had to keep waiting as well.
void WaitForResult(OrvMainWindow &window)
{
    QElapsedTimer waited;
    waited.start();
    while ((window.EngineGuard()->IsBusy() || window.EngineGuard()->HasPending()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle();
}

} // namespace Screenshots

namespace {

using namespace Screenshots;

QString g_strPhoto;
bool g_bAddonsOnly = false;
QString g_strAddonPackage;

bool AllTilesReady(const OrvPresetsDockWidget &dock)
{
    for (int i = 0; i < dock.GetPresetGroupBoxCount(); ++i)
        if (!dock.GetPresetGroupBox(i)->m_bPreviewReady)
            return false;
    return true;
}

// The statistics window, run by the window's statistics action as its
// slot runs it (no menu or key offers it); after a photo was opened, so that
// its counters are not all zero.
void TakeStatisticPicture(OrvMainWindow &window)
{
    OrvStatisticWindow *pStatistic = window.m_pStatisticWindow;
    if (!pStatistic || !window.m_pStatisticAct) {
        std::fprintf(stderr, "the window has no statistics window\n");
        ++g_iFailures;
        return;
    }
    QTimer::singleShot(0, pStatistic, [pStatistic] {
        Settle();
        Save(pStatistic, "statistics.png");
        pStatistic->exitClicked();
    });
    window.m_pStatisticAct->trigger();
}

// Lets the panorama viewer render frames until its view has come to rest:
// the zoom arrived and the turn slowed down to nothing.
bool PanoramaAtRest(OrvPanoramaView &view)
{
    QElapsedTimer waited;
    waited.start();
    while (!view.m_Motion.IsIdle() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return view.m_Motion.IsIdle();
}

// The panorama viewer on the opened photo's result, run by the window's
// action as its slot runs it (no menu or key offers it): the view at rest,
// then turned by a drag of 150 pixels.
void TakePanoramaPictures(OrvMainWindow &window)
{
    OrvPanoramaView *pView = window.m_pPanoramaView;
    if (!pView || !window.m_pPanoramaViewAct || !window.m_pPanoramaViewAct->isEnabled()) {
        std::fprintf(stderr, "the window offers no panorama viewer\n");
        ++g_iFailures;
        return;
    }
    WaitForResult(window);
    QTimer::singleShot(0, pView, [pView] {
        const auto takeAtRest = [pView](const char *pcName) {
            if (!PanoramaAtRest(*pView))
                std::fprintf(stderr, "the panorama view did not come to rest within 20 s\n");
            if (pView->m_pLabel->pixmap().isNull()) {
                std::fprintf(stderr, "the panorama viewer has drawn no view\n");
                ++g_iFailures;
                return;
            }
            Save(pView, pcName);
        };
        takeAtRest("panorama.png");
        pView->cursorDrag(150, 0);
        takeAtRest("panorama_turned.png");
        pView->m_pExitButton->click();
    });
    window.m_pPanoramaViewAct->trigger();
}

// The photo opened afresh (the changed one goes unsaved), cropped by the
// series' crop command with the crop window's answer given, then turned
// right, as the preview's crop and rotate buttons do it.
void TakeGeometryPicture(OrvMainWindow &window)
{
    OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
    window.loadImage(g_strPhoto);
    OrvMainWindow::SetSaveProjectQuestion({});
    WaitForResult(window);
    if (!window.m_pExposureSeries) {
        std::fprintf(stderr, "could not open %s again\n", qPrintable(g_strPhoto));
        ++g_iFailures;
        return;
    }
    const int width = window.m_pExposureSeries->m_iWidth;
    const int height = window.m_pExposureSeries->m_iHeight;
    OrvMainWindow::SetCropWindowQuestion([](SCropData &crop) {
        crop.m_rcCropRel.Set(0.1f, 0.1f, 0.9f, 0.9f);
        return true;
    });
    window.OnImageCrop();
    OrvMainWindow::SetCropWindowQuestion({});
    WaitForResult(window);
    window.RotateRight();
    WaitForResult(window);
    std::printf("crop and rotation: %d x %d -> %d x %d\n", width, height, window.m_pExposureSeries->m_iWidth,
                window.m_pExposureSeries->m_iHeight);
    Save(&window, "geometry_crop_rotate.png");
}

// The texture selector as a slider's texture button opens it: the slider
// ranges over the 18 slots of the bokeh apertures, which the texture maker
// fills in memory as the program's loader would, and its value, the fifth
// slot, is the current texture the selector outlines.
void TakeTextureSelectorPicture(OrvMainWindow &window)
{
    CTextureSelector *pSelector = window.m_pTextureSelector;
    const STextureFamily *pFamily = FindTextureFamily("li_bokeh");
    if (!pSelector || !pFamily || !FillTextureSlots(*pFamily)) {
        std::fprintf(stderr, "no texture selector with filled texture slots\n");
        ++g_iFailures;
        return;
    }
    OrvSlider slider(nullptr, QStringLiteral("-"), QStringLiteral("+"), pFamily->firstSlot,
                     pFamily->firstSlot + pFamily->count - 1);
    slider.SetValueInt(pFamily->firstSlot + 4);
    QTimer::singleShot(0, pSelector, [pSelector] {
        Settle();
        const SGridData &grid = pSelector->GetGridData();
        std::printf("texture selector: %d x %d thumbnails of %d pixels\n", grid.GetNumX(), grid.GetNumY(),
                    grid.GetThumbnailSize().width());
        Save(pSelector, "texture_selector.png");
        pSelector->reject();
    });
    pSelector->Show(&slider);
}

// The two information windows, each run by its menu entry: the RAW cameras
// filtered to one producer (Olympus, whose long list holds C70Z before
// C740UZ), and the shortcuts this run's shortcut file gives.
void TakeInformationWindowPictures(OrvMainWindow &window)
{
    OrvRawformatWindow *pRawformat = window.m_pRawformatWindow;
    OrvShortcutWindow *pShortcuts = window.m_pShortcutWindow;
    if (!pRawformat || !pShortcuts || !window.m_pRawformatAct || !window.m_pShortcutAct) {
        std::fprintf(stderr, "the window has no information windows\n");
        ++g_iFailures;
        return;
    }
    pRawformat->m_pProducerComboBox->setCurrentIndex(38);
    QTimer::singleShot(0, pRawformat, [pRawformat] {
        Settle();
        Save(pRawformat, "rawformat_olympus.png");
        pRawformat->confirmClicked();
    });
    window.m_pRawformatAct->trigger();
    QTimer::singleShot(0, pShortcuts, [pShortcuts] {
        Settle();
        Save(pShortcuts, "shortcuts.png");
        pShortcuts->confirmClicked();
    });
    window.m_pShortcutAct->trigger();
}

// The windows of the application frame's periphery.
void TakePeripheryPictures(OrvMainWindow &window)
{
    if (OrvAboutWindow *pAbout = window.m_pAboutWindow) {
        QTimer::singleShot(0, pAbout, [pAbout] {
            Settle();
            Save(pAbout, "about.png");
            pAbout->CloseControlled();
        });
        window.m_pAboutAct->trigger();
    }
    if (OrvGradientWindow *pGradient = window.m_pGradientWindow) {
        pGradient->show();
        Settle();
        Save(pGradient, "gradient.png");
        pGradient->CloseControlled();
    }
    OrvAlgorithmBrowser *pBrowser = window.m_pAlgorithmBrowser;
    if (!pBrowser)
        return;
    // 24 variants: the hues of a colour circle, each shaded top to bottom.
    constexpr int kTiles = 24;
    constexpr int kWidth = 306;
    constexpr int kHeight = 204;
    std::vector<std::vector<unsigned char>> pictures(kTiles);
    for (int k = 0; k < kTiles; ++k) {
        pictures[size_t(k)].resize(size_t(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y) {
            const QColor colour = QColor::fromHsv(k * 15, 160, 255 - y * 150 / kHeight);
            for (int x = 0; x < kWidth; ++x) {
                unsigned char *p = &pictures[size_t(k)][(size_t(y) * kWidth + size_t(x)) * 3];
                p[0] = uchar(colour.red());
                p[1] = uchar(colour.green());
                p[2] = uchar(colour.blue());
            }
        }
        pBrowser->SetImageBufferPointer(pictures[size_t(k)].data(), k, kWidth, kHeight);
    }
    pBrowser->m_NameList.clear();
    for (int k = 0; k < kTiles; ++k)
        pBrowser->m_NameList.push_back(QStringLiteral("Variante %1").arg(k + 1));
    pBrowser->m_iNumImages = kTiles;
    pBrowser->m_iMarkedIndex = 3;
    QTimer::singleShot(0, pBrowser, [pBrowser] {
        for (int i = 0; i < 60; ++i)
            pBrowser->calcView();
        Save(pBrowser, "variantbrowser_marked.png");
        const QPointF over(pBrowser->TileRect(14).center());
        QMouseEvent move(QEvent::MouseMove, over, over, pBrowser->ViewLabel()->mapToGlobal(over), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pBrowser->ViewLabel(), &move);
        pBrowser->calcView();
        Save(pBrowser, "variantbrowser.png");
        pBrowser->CloseControlled();
    });
    pBrowser->exec();
}

int TakePictures(OrvMainWindow &window)
{
    window.resize(1500, 950);
    window.show();
    Settle();
    if (g_bAddonsOnly) {
        if (!g_strPhoto.isEmpty())
            window.loadImage(g_strPhoto);
        Settle();
        TakeAddonPictures(window, g_strAddonPackage, window.m_pExposureSeries != nullptr);
        return g_iFailures == 0 ? 0 : 1;
    }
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
            TakePanoramaPictures(window);
            TakeExpertModePictures(window);
            TakeHiddenPanelPictures(window);
            TakeWebAnimationPictures(window);
            TakeHdrViewPictures(window);
            TakeStatisticPicture(window);
            TakeCompareWindowPictures(window);
            TakeGeometryPicture(window);
            TakeGeometryPainterPictures(window);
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
    TakePeripheryPictures(window);
    TakeInformationWindowPictures(window);
    TakeTextureSelectorPicture(window);
    return g_iFailures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<QString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(QString::fromLocal8Bit(argv[i]));
    if (!args.empty() && args[0] == QLatin1String("--addons")) {
        g_bAddonsOnly = true;
        args.erase(args.begin());
    }
    static const char usage[] = "usage: acutix-screenshots FOLDER [PHOTO]\n"
                                "       acutix-screenshots --addons FOLDER [PACKAGE] [PHOTO]\n";
    if (toolargs::RefuseUnknownOption(argc, argv, usage, {"--addons"}))
        return 2;
    if (args.empty() || args.size() > (g_bAddonsOnly ? 3u : 2u)) {
        std::fputs(usage, stderr);
        return 2;
    }
    g_strFolder = QDir(args[0]).absolutePath();
    for (size_t i = 1; i < args.size(); ++i) {
        const QString path = QDir(args[i]).absolutePath();
        if (g_bAddonsOnly && path.endsWith(QLatin1String(".vtaddon"), Qt::CaseInsensitive))
            g_strAddonPackage = path;
        else
            g_strPhoto = path;
    }
    // The pictures, the web animation's folder and the shapes' project are
    // the tool's own; a folder holding anything else is left alone.
    const auto ownFile = [](const std::string &name) {
        return toolargs::EndsWith(name, ".png") || name == "webanim" || name == "geometryshapes.acutixProject"
               || name == "geometryshapes.acutixdata";
    };
    if (!toolargs::FolderHoldsOnlyOwnFiles(QFile::encodeName(g_strFolder).toStdString(), ownFile))
        return 2;
    if (!QDir().mkpath(g_strFolder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(g_strFolder));
        return 2;
    }

    // The program's start sees no arguments of its own.
    std::vector<char *> arguments{argv[0], nullptr};
    int iCount = 1;
    SStartupEnvironment environment;
    environment.eventLoop = TakePictures;
    // The tool is not the program the user opens projects with.
    environment.bRegisterProjectType = false;
    // A block of its own: a program already running for the same user must
    // neither receive this start nor keep it from taking its pictures.
    OrvApplication application(iCount, arguments.data(),
                               StartupInfo::ApplicationId() + QStringLiteral("_screenshots_")
                                   + QString::number(QCoreApplication::applicationPid()));
    return RunAcutix(iCount, arguments.data(), environment);
}
