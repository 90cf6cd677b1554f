// Sending the result back to the program that handed the picture over: the
// export area (app/postprocessing/exportarea.h) under the editing-mode row.

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include "app/postprocessing/exportarea.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

using ButtonMember = QPushButton *OrvPostProcessingDockWidget::*;
using ButtonSlot = void (OrvPostProcessingDockWidget::*)();

// One row of the button table. Member pointers instead of object pointers let the table stay
// constant and independent of a dock instance; InitializeExportArea resolves them against its own
// object.
struct SExportButton
{
    ButtonMember member;
    const char *icon;
    // Text and tooltip are stored untranslated. QT_TRANSLATE_NOOP only marks them for extraction,
    // and tr() looks them up when the button is built, so the context in the macro has to stay the
    // class name.
    const char *text;
    const char *tooltip;
    int height;
    ButtonSlot slot;
};

using W = OrvPostProcessingDockWidget;

// Row order is the order in which the buttons enter the layout. A new button needs a row here, and
// also a place in the list in SetExportAreaByImportApplication.
const SExportButton kExportButtons[] = {
    {&W::m_pExportLRButton, "PluginSendTo", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Export -> Lightroom"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Abschließen and Export to LR"), 46,
     &W::exportLRButtonClicked},
    {&W::m_pExportPSButton, "PluginSendTo", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Export -> Photoshop"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Abschließen and Export to Photoshop"), 46,
     &W::exportPSButtonClicked},
    {&W::m_pExportPSEButton, "PluginSendTo",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Export -> Photoshop Elements"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Abschließen and Export to Photoshop Elements"), 46,
     &W::exportPSEButtonClicked},
    {&W::m_pExportCancelButton, "PluginCancel", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Abbrechen"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Export Abbrechen"), 36,
     &W::exportCancelButtonClicked},
};

} // namespace

void OrvPostProcessingDockWidget::InitializeExportArea()
{
    for (const SExportButton &row : kExportButtons) {
        QPushButton *button =
            ExportArea::CreateButton(m_pTitleBarWidget, row.icon, tr(row.text), tr(row.tooltip), row.height);
        connect(button, &QPushButton::clicked, this, row.slot);
        // Without the extra layout the button is still created, connected and stored; it is just
        // not placed in a layout.
        if (m_pExtraLayout)
            m_pExtraLayout->addWidget(button);
        this->*row.member = button;
    }
}

// Hands over the pointers that InitializeExportArea stored, so it has to run after it. Which
// buttons show is decided in ExportArea::ShowFor.
void OrvPostProcessingDockWidget::SetExportAreaByImportApplication(const QString &application,
                                                                    const QString &pluginType)
{
    ExportArea::ShowFor({m_pExportLRButton, m_pExportPSButton, m_pExportPSEButton, m_pExportCancelButton},
                        application, pluginType);
}

// The three export slots make the same call without an argument, so the pressed button does not
// tell SendToHost the target.
void OrvPostProcessingDockWidget::exportLRButtonClicked()
{
    ExportArea::SendToHost();
}

void OrvPostProcessingDockWidget::exportPSButtonClicked()
{
    ExportArea::SendToHost();
}

void OrvPostProcessingDockWidget::exportPSEButtonClicked()
{
    ExportArea::SendToHost();
}

void OrvPostProcessingDockWidget::exportCancelButtonClicked()
{
    ExportArea::CancelProgram();
}
