// The picture tool's pages of the docks (see tools/screenshots.cpp for the
// pictures they write): groups and panels that the window keeps hidden in
// every mode of this edition, shown for the pictures only.

#include "tools/screenshots.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calccl_registry.h"
#include "model/postprocessing.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

#include <array>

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

} // namespace Screenshots
