// The add-on pages of the picture tool. The "Addons" menu stands in no menu
// bar, so its actions are triggered here as a menu entry would: the import of
// a package (the message box it ends with), the information box, and, when
// the add-on was accepted at this start and a photo is open, the photo
// through the add-on's analogue-film preset, which reads the grain textures.
//
//   addon_imported.png   the box after the import
//   addon_info.png       the information box
//   analoggrain.png      the window with the analogue-film preset applied

#include "tools/screenshots.h"

#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calc_textures.h"
#include "model/postprocessing.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <cstdio>

namespace Screenshots {

namespace {

// Grabs the next message box the window shows as name, then closes it.
void GrabNextBox(const char *name)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            timer->stop();
            timer->deleteLater();
            Settle();
            std::printf("%s: %s\n", name, qPrintable(box->text().left(200)));
            Save(box, name);
            box->accept();
            return;
        }
    });
    timer->start(20);
}

} // namespace

void TakeAddonPictures(OrvMainWindow &window, const QString &package, bool photoOpen)
{
    if (!package.isEmpty()) {
        GrabNextBox("addon_imported.png");
        window.AddonImport(package);
    }
    GrabNextBox("addon_info.png");
    window.m_pInfoAddonAct->trigger();

    if (!photoOpen)
        return;
    for (OrvPresetGroupBox *box : window.m_pPresetsDockWidget->findChildren<OrvPresetGroupBox *>()) {
        CPostProcessing *preset = box->m_pPostProcessing;
        if (!preset || !preset->m_strSettingsPath.endsWith(QLatin1String("acutixfx_040_analogfilm.ini")))
            continue;
        window.updatePostProcessing(preset, box, false);
        WaitForResult(window);
        std::printf("analogue grain: slot 900 %s, %d x %d\n", MP_UI_GetTexturePointer(900) ? "filled" : "empty",
                    MP_UI_GetTextureSizeX(900), MP_UI_GetTextureSizeY(900));
        Save(&window, "analoggrain.png");
        return;
    }
    std::fprintf(stderr, "no analogue-film preset of an accepted add-on\n");
    ++g_iFailures;
}

} // namespace Screenshots
