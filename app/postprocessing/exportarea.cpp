/*
 * Builds, shows, colours and runs the buttons of an export strip, held in a Buttons array indexed
 * by EButton. CreateButton leaves a new button hidden, ShowFor then picks the visible ones and
 * SetStyles colours them. SendToHost and CancelProgram look the dock host up anew on each call and
 * do nothing without one.
 */
#include "app/postprocessing/exportarea.h"

#include "app/frame/guistyle.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/MP_calc_settings.h"

#include <QtWidgets/QPushButton>

namespace ExportArea
{

QPushButton *CreateButton(QWidget *parent, const char *iconName, const QString &label, const QString &tooltip,
                          int height)
{
    auto *button = new QPushButton(GUI::ThemeIcon(QString::fromLatin1(iconName)), QStringLiteral("  ") + label, parent);
    button->setToolTip(GUI::RichToolTip(tooltip));
    button->setFixedHeight(height);
    button->setFlat(true);
    button->setCheckable(false);
    button->hide();
    return button;
}

void ShowFor(const Buttons &buttons, const QString &application, const QString &pluginType)
{
    // The entries stand in EButton order, because the loop below uses one index for both arrays.
    const bool shown[eBUTTON_COUNT] = {
        application == QLatin1String("Lightroom"),
        application == QLatin1String("Photoshop"),
        application == QLatin1String("Photoshop Elements"),
        pluginType == QLatin1String("FILTER"),
    };
    for (int i = 0; i < eBUTTON_COUNT; ++i) {
        if (buttons[size_t(i)])
            buttons[size_t(i)]->setVisible(shown[i]);
    }
}

void SetStyles(const Buttons &buttons)
{
    const QString green = GUI::ReplaceStyleSheetCodes(GUI::GreenButtonStyleText());
    const QString red = GUI::ReplaceStyleSheetCodes(GUI::RedButtonStyleText());
    for (int i = 0; i < eBUTTON_COUNT; ++i) {
        if (buttons[size_t(i)])
            buttons[size_t(i)]->setStyleSheet(i == eCANCEL ? red : green);
    }
}

void SendToHost()
{
    if (IPostProcessingDockHost *host = PostProcessingDockHost::Host())
        host->SendToImportApplication();
}

void CancelProgram()
{
    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    if (!host)
        return;
    // The old mode is read first so that a refused Exit puts back whatever was set before, not a
    // fixed value.
    const int askForSave = MP_UI_GetAskForSaveProjectMode();
    MP_UI_SetAskForSaveProjectMode(0);
    if (!host->Exit())
        MP_UI_SetAskForSaveProjectMode(askForSave);
}

} // namespace ExportArea
