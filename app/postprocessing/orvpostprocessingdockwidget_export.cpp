// Sending the result back to the program that handed the picture over: a
// button per host under the editing-mode row, and in filter-plug-in mode a
// cancel button that ends the program without a result. Which host gets the
// result is decided by the main window from the stored hand-over, not by the
// button; only the matching button is shown, so the two agree.

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include "app/frame/guistyle.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/MP_calc_settings.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

using ButtonMember = QPushButton *OrvPostProcessingDockWidget::*;
using ButtonSlot = void (OrvPostProcessingDockWidget::*)();

struct SExportButton
{
    ButtonMember member;
    const char *icon;
    const char *text;
    const char *tooltip;
    int height;
    ButtonSlot slot;
};

using W = OrvPostProcessingDockWidget;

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

void SendToHost()
{
    if (IPostProcessingDockHost *host = PostProcessingDockHost::Host())
        host->SendToImportApplication();
}

} // namespace

void OrvPostProcessingDockWidget::InitializeExportArea()
{
    for (const SExportButton &row : kExportButtons)
    {
        auto *button = new QPushButton(GUI::ThemeIcon(QString::fromLatin1(row.icon)),
                                       QStringLiteral("  ") + tr(row.text), m_pTitleBarWidget);
        button->setToolTip(GUI::RichToolTip(tr(row.tooltip)));
        button->setFixedHeight(row.height);
        button->setFlat(true);
        button->setCheckable(false);
        connect(button, &QPushButton::clicked, this, row.slot);
        if (m_pExtraLayout)
            m_pExtraLayout->addWidget(button);
        this->*row.member = button;
    }
    // Shown only once a hand-over names a host.
    SetExportAreaByImportApplication(QString(), QString());
}

void OrvPostProcessingDockWidget::SetExportAreaByImportApplication(const QString &application,
                                                                    const QString &pluginType)
{
    const auto show = [](QPushButton *button, bool shown) {
        if (button)
            button->setVisible(shown);
    };
    show(m_pExportLRButton, application == QLatin1String("Lightroom"));
    show(m_pExportPSButton, application == QLatin1String("Photoshop"));
    show(m_pExportPSEButton, application == QLatin1String("Photoshop Elements"));
    show(m_pExportCancelButton, pluginType == QLatin1String("FILTER"));
}

void OrvPostProcessingDockWidget::exportLRButtonClicked()
{
    SendToHost();
}

void OrvPostProcessingDockWidget::exportPSButtonClicked()
{
    SendToHost();
}

void OrvPostProcessingDockWidget::exportPSEButtonClicked()
{
    SendToHost();
}

void OrvPostProcessingDockWidget::exportCancelButtonClicked()
{
    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    if (!host)
        return;
    // The program ends without a result, so closing must not ask to save the
    // project. A window that refuses to close (a calculation or animation is
    // running) keeps the question: closing later or starting a new project
    // must still ask before unsaved work is dropped.
    const int askForSave = MP_UI_GetAskForSaveProjectMode();
    MP_UI_SetAskForSaveProjectMode(0);
    if (!host->Exit())
        MP_UI_SetAskForSaveProjectMode(askForSave);
}
