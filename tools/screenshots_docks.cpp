// The picture tool's pages of the docks (see tools/screenshots.cpp for the
// pictures they write): groups and panels that the window keeps hidden in
// every mode of this edition, shown for the pictures only.

#include "tools/screenshots.h"

#include "app/crop/geometrylabel.h"
#include "app/crop/orvgeometrypainter.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetcombinewindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/inifile.h"
#include "model/postprocessing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QEnterEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>

#include <array>
#include <cstdio>

namespace Screenshots {

// The dock's panels that every window mode hides, shown for the pictures
// only; each setting goes through its panel's own control, and the main
// result is taken after each.
void TakeHiddenPanelPictures(OrvMainWindow &window)
{
    // The window back in its mode, which hides the presets dock again.
    window.updateDockWidgets(OrvMainWindow::ePOSTPROCESSING_DOCK);
    OrvPostProcessingDockWidget &dock = *window.m_pPostProcessingDockWidget;
    const std::array<QGroupBox *, 6> panels{dock.m_pOptimizeGroupBox, dock.m_pStructureGroupBox,
                                            dock.m_pFilmTypGroupBox, dock.m_pGreyScaleGroupBox,
                                            dock.m_pTonemappingMultipleGroupBox, dock.m_pColorTonesGroupBox};
    for (QGroupBox *panel : panels)
        if (panel)
            panel->show();
    WaitForResult(window);
    Save(window.m_pImagePreview, "original.png");

    const auto click = [&window](QPushButton *button, const char *pcName) {
        if (button)
            button->click();
        WaitForResult(window);
        Save(window.m_pImagePreview, pcName);
    };
    click(dock.m_pStructureTypButtons[1], "structure1.png");
    if (GUI::CComboBox *pFilmTypes = dock.m_pFilmTypComboBox)
        pFilmTypes->setCurrentIndex(pFilmTypes->findText(QStringLiteral("Tungsten Cinema")));
    WaitForResult(window);
    Save(window.m_pImagePreview, "film.png");
    click(dock.m_pFarbfilterButtons[1], "red_filter.png");
    click(dock.m_pColorTonesButtons[2], "tone3.png");
    click(dock.m_pTonemappingNightButton, "night.png");

    // The part of the dock that holds the panels, scrolled or not.
    QRect area;
    for (QGroupBox *panel : panels)
        if (panel)
            area |= panel->geometry();
    if (QWidget *pContents = dock.m_pGreyScaleGroupBox ? dock.m_pGreyScaleGroupBox->parentWidget() : nullptr)
        SavePicture(pContents->grab(area.adjusted(-6, -6, 6, 6)), "panels.png");

    // The light effect acts through tone-mapping operators only: the
    // preset's first one switched on in the operator list, at night and by
    // daylight.
    const CPostProcessing *pPreset = dock.m_pPostProcessing;
    _QListWidget *pOperators = dock.m_pChosenFilterList;
    for (int row = 0; pPreset && pOperators && row < pPreset->m_Operators.size() && row < pOperators->count(); ++row) {
        if (!MP_UI_checkKernelIsTonemapping(qPrintable(pPreset->m_Operators[row].strKernel)))
            continue;
        pOperators->item(row)->setCheckState(Qt::Checked);
        WaitForResult(window);
        Save(window.m_pImagePreview, "tonemapping_night.png");
        click(dock.m_pTonemappingDaylightButton, "tonemapping_daylight.png");
        break;
    }
}

namespace {

void ShowHidden(QWidget *pWidget, const char *pcName)
{
    if (!pWidget)
        return;
    std::printf("shown: %s (was %s)\n", pcName, pWidget->isHidden() ? "hidden" : "visible");
    pWidget->show();
}

// The whole contents of a dock, also the part its scroll area hides.
QWidget *DockContents(QWidget *pDock)
{
    QScrollArea *pArea = pDock ? pDock->findChild<QScrollArea *>() : nullptr;
    return pArea ? pArea->widget() : nullptr;
}

void ShowHiddenHdrGroups(OrvMainWindow &window)
{
    if (OrvOperatorDockWidget *pDock = window.m_pOrvOperatorDock) {
        // The dock is held at 90 pixels, room for the preset box only.
        std::printf("operator dock height %d (fixed)\n", pDock->height());
        pDock->setMinimumHeight(0);
        pDock->setMaximumHeight(QWIDGETSIZE_MAX);
        ShowHidden(pDock->HDRMode1Button() ? pDock->HDRMode1Button()->parentWidget() : nullptr, "HDR method group");
        ShowHidden(pDock->FusionComboBox(), "fusion combo box");
        ShowHidden(pDock->OperatorListWidget(), "operator list");
        ShowHidden(pDock->SmoothingGroupBox(), "smoothing group");
        ShowHidden(pDock->OperatorGroupBox(), "operator group (parameter sliders)");
        ShowHidden(pDock->DeGhostGroupBox(), "deghost group");
        ShowHidden(pDock->DeGhostLocalCheckBox(), "deghost local check box");
        ShowHidden(pDock->DeGhostLocalComboBox(), "deghost local combo box");
        ShowHidden(pDock->DeGhostBlendSlider(), "deghost blend slider");
        ShowHidden(pDock->DeGhostSlider(), "deghost slider");
        ShowHidden(pDock->DeGhostPanoramaCheckBox(), "deghost panorama check box");
        ShowHidden(pDock->DepthmapGroupBox(), "depth-map group");
        ShowHidden(pDock->HDRDynamicsGroupBox(), "HDR-dynamics group");
        ShowHidden(pDock->HDRContrastLabel(), "HDR contrast label");
        // Scenario and metric follow the fusion kind, as the dock decides.
        pDock->SetHdrFusionButtonState();
        pDock->UpdateHDRSigmoidLabel();
        pDock->UpdateHDRContrastLabel();
    }
    if (OrvExposureDockWidget *pDock = window.m_pExposureSeriesDock)
        ShowHidden(pDock->PresetComboBox() ? pDock->PresetComboBox()->parentWidget() : nullptr, "weight-preset group");
}

} // namespace

namespace {

OrvPresetGroupBox *NeutralPresetTile(const OrvPresetsDockWidget &presets)
{
    for (int i = 0; i < presets.GetPresetGroupBoxCount(); ++i) {
        OrvPresetGroupBox *tile = presets.GetPresetGroupBox(i);
        if (tile && tile->m_pPostProcessing &&
            tile->m_pPostProcessing->m_strSettingsPath.endsWith(QLatin1String("_000_neutral.ini")))
            return tile;
    }
    return nullptr;
}

void SelectPreset(OrvMainWindow &window, OrvPresetGroupBox *tile)
{
    window.m_pPresetsDockWidget->resetLabelHighlights();
    tile->SetLabelHighlight(true);
    window.updatePostProcessing(tile->m_pPostProcessing, tile, false);
    WaitForResult(window);
}

// Saves the open document as a project at path in the expert's editing mode,
// which only a project that stores it opens. Written without a history entry
// and with the buffers coded losslessly, so that the reopened photo is the
// same for the pictures that follow; the document keeps its project path.
bool SaveProjectInExpertMode(OrvMainWindow &window, const QString &path)
{
    const QString strPathBefore = window.m_strProjectPath;
    window.m_strProjectPath = path;
    const int iCompression = MP_UI_GetBufferCompressionMode();
    MP_UI_SetBufferCompressionMode(0);
    const bool bSaved = window.saveProjectFile();
    MP_UI_SetBufferCompressionMode(iCompression);
    window.m_strProjectPath = strPathBefore;
    CIniFile project;
    if (!bSaved || !project.Read(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        ++g_iFailures;
        return false;
    }
    project.SetValue(QStringLiteral("PostProcessingDock/SplittedModeExpertChecked"), true);
    project.SetValue(QStringLiteral("PostProcessingDock/SplittedModeFinishChecked"), false);
    if (!project.Write(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        ++g_iFailures;
        return false;
    }
    return true;
}

// The preset-combining window as the presets dock runs it, with the
// neutral preset as A and the next one as B.
void TakePresetCombinePicture(OrvMainWindow &window)
{
    OrvPresetCombineWindow *pCombine = window.m_pPresetCombineWindow;
    if (!pCombine) {
        std::fprintf(stderr, "the window has no preset-combining window\n");
        ++g_iFailures;
        return;
    }
    QTimer::singleShot(0, pCombine, [pCombine] {
        if (pCombine->m_pPresetListB->count() > 1)
            pCombine->m_pPresetListB->setCurrentIndex(1);
        Settle();
        std::printf("preset combining: %s + %s\n", qPrintable(pCombine->m_pPresetListA->currentText()),
                    qPrintable(pCombine->m_pPresetListB->currentText()));
        Save(pCombine, "presetcombine.png");
        pCombine->reject();
    });
    window.m_pPresetsDockWidget->combineButtonClicked();
}

} // namespace

// The expert's editing mode, which only a project that stores it opens: the
// photo with the neutral preset (the two built-in operators) saved as a
// project in a scratch folder, the mode written into the file, and the
// project opened by the window; the dock with the tone-mapping operator's
// page, then the preset-combining window. The dock goes back to the
// finishing mode, the document keeps the project path it had, and the
// preset that was selected before is selected again.
void TakeExpertModePictures(OrvMainWindow &window)
{
    OrvPresetsDockWidget &presets = *window.m_pPresetsDockWidget;
    OrvPostProcessingDockWidget &dock = *window.m_pPostProcessingDockWidget;
    OrvPresetGroupBox *pNeutral = NeutralPresetTile(presets);
    QTemporaryDir folder;
    if (!pNeutral || !folder.isValid()) {
        std::fprintf(stderr, "no neutral preset or no scratch folder for the expert mode\n");
        ++g_iFailures;
        return;
    }
    OrvPresetGroupBox *pSelected = presets.GetSelectedPresetGroupBox();
    const QString strPathBefore = window.m_strProjectPath;
    SelectPreset(window, pNeutral);

    const QString strProject = folder.filePath(QStringLiteral("expertmode.acutixProject"));
    if (!SaveProjectInExpertMode(window, strProject))
        return;
    // The saved document goes without a question.
    const int iAskForSave = MP_UI_GetAskForSaveProjectMode();
    MP_UI_SetAskForSaveProjectMode(0);
    window.openProject(strProject);
    MP_UI_SetAskForSaveProjectMode(iAskForSave);
    WaitForResult(window);

    const CPostProcessing *pPreset = dock.m_pPostProcessing;
    _QListWidget *pOperators = dock.m_pChosenFilterList;
    if (!window.m_pExposureSeries || !dock.m_pExpertModeButton->isChecked() || !pPreset || !pOperators) {
        std::fprintf(stderr, "the project did not open in expert mode\n");
        ++g_iFailures;
        return;
    }
    for (int row = 0; row < pPreset->m_Operators.size() && row < pOperators->count(); ++row) {
        const SOperator &op = pPreset->m_Operators[row];
        std::printf("operator row %d: %s (%s)\n", row, qPrintable(op.strKernel), op.bActive ? "on" : "off");
        if (MP_UI_checkKernelIsTonemapping(qPrintable(op.strKernel)))
            dock.selectOperator(row);
    }
    // The operator stack lies below the panels: scrolled into view for the
    // window, the dock's whole contents on their own.
    if (QScrollArea *pArea = dock.findChild<QScrollArea *>()) {
        pArea->ensureWidgetVisible(dock.m_pParameterStack, 0, 0);
        pArea->ensureWidgetVisible(dock.m_pChosenGroupBox, 0, 0);
    }
    Settle();
    Save(&window, "expertmode.png");
    Save(DockContents(&dock), "expertmode_dock.png");

    TakePresetCombinePicture(window);

    // The scratch project goes with its folder; the document stays open
    // under the path it had.
    window.m_strProjectPath = strPathBefore;
    dock.finishModeButtonClicked();
    if (pSelected && pSelected != pNeutral)
        SelectPreset(window, pSelected);
    Settle();
}

// The open photo's HDR view, entered through the window's
// editExposureLatitude slot (the one a new document starts in): the window
// as the program shows it, then with the groups of the operator dock ("HDR
// algorithms") and the exposure dock shown that every mode keeps hidden.
void TakeHdrViewPictures(OrvMainWindow &window)
{
    window.editExposureLatitude();
    WaitForResult(window);
    if (!window.m_pExposureSeriesDock || !window.m_pExposureSeriesDock->isVisible())
        std::fprintf(stderr, "the window is not in the HDR view\n");
    Save(&window, "hdr_view_plain.png");

    ShowHiddenHdrGroups(window);
    Settle();
    if (window.m_pOrvOperatorDock && window.m_pExposureSeriesDock)
        window.resizeDocks({window.m_pOrvOperatorDock, window.m_pExposureSeriesDock},
                           {window.height() * 2 / 3, window.height() / 3}, Qt::Vertical);
    Settle();
    Save(&window, "hdr_view.png");
    Save(DockContents(window.m_pOrvOperatorDock), "hdr_operatordock.png");
    Save(DockContents(window.m_pExposureSeriesDock), "hdr_exposuredock.png");
}

// Region shapes: the neutral preset's sharpening switched on with three
// shapes (two positive, one negative inside the first), the region-geometry
// editor opened through the operator page's edit button (which no control of
// the program shows) with the second shape selected and every mask shown,
// and the document saved as "geometryshapes.acutixProject" in the pictures'
// folder, in the expert's editing mode, for opening it as a user does. The
// shapes stay in the preset, so this page comes last.
void TakeGeometryPainterPictures(OrvMainWindow &window)
{
    OrvPostProcessingDockWidget &dock = *window.m_pPostProcessingDockWidget;
    OrvPresetGroupBox *pNeutral = NeutralPresetTile(*window.m_pPresetsDockWidget);
    CGeometryPainter *pPainter = window.m_pGeometryPainter;
    if (!pNeutral || !pPainter) {
        std::fprintf(stderr, "no neutral preset or no region-geometry editor\n");
        ++g_iFailures;
        return;
    }
    SelectPreset(window, pNeutral);
    _QListWidget *pOperators = dock.m_pChosenFilterList;
    const int row = 1;
    const int page = pOperators->count() > row ? dock.PageOfRow(row) : -1;
    if (page < 0 || dock.m_ParameterSets[page].GeometryPickers.isEmpty()) {
        std::fprintf(stderr, "the sharpening operator has no region shapes\n");
        ++g_iFailures;
        return;
    }
    pOperators->setCurrentRow(row);
    pOperators->item(row)->setCheckState(Qt::Checked);
    const OrvPostProcessingDockWidget::SParameterSet &set = dock.m_ParameterSets[page];
    OrvPositionPicker *pPicker = set.GeometryPickers[0];
    // type, radius x, radius y, sharpness, exponent, intensity, centre x, centre y
    const float shapes[3][8] = {{1, 0.2f, 0.3f, 0.6f, 0.5f, 1.0f, 0.3f, 0.45f},
                                {1, 0.12f, 0.15f, 0.8f, 0.9f, 0.8f, 0.74f, 0.33f},
                                {2, 0.07f, 0.1f, 0.4f, 0.5f, 1.0f, 0.34f, 0.5f}};
    for (unsigned i = 0; i < 3; ++i)
        pPicker->SetGeometry(shapes[i][0], shapes[i][1], shapes[i][2], shapes[i][3], shapes[i][4], shapes[i][5],
                             shapes[i][6], shapes[i][7], i);
    pPicker->ForceValueUpdate();
    WaitForResult(window);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, pPainter, [&poll, pPainter] {
        if (!pPainter->isVisible())
            return;
        poll.stop();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(pPainter->mapToGlobal(QPoint(10, 10))));
        QCoreApplication::sendEvent(pPainter, &enter);
        if (auto *pAll = pPainter->findChild<QPushButton *>(QStringLiteral("geometry_display_2")))
            pAll->click();
        pPainter->View()->SelectGeometry(1);
        pPainter->Refresh();
        Settle();
        Save(pPainter, "geometry_painter.png");
        pPainter->accept();
    });
    poll.start(20);
    set.GeometryEditButtons[0]->click();
    WaitForResult(window);

    const QString strProject = QDir(g_strFolder).filePath(QStringLiteral("geometryshapes.acutixProject"));
    if (SaveProjectInExpertMode(window, strProject))
        std::printf("%s\n", qPrintable(strProject));
}

} // namespace Screenshots
