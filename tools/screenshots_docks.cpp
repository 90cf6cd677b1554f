// The picture tool's pages of the docks (see tools/screenshots.cpp for the
// pictures they write): groups and panels that the window keeps hidden in
// every mode of this edition, shown for the pictures only.

#include "tools/screenshots.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/mainwindow/orvoperatordockwidget.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calccl_registry.h"
#include "model/postprocessing.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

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

} // namespace Screenshots
