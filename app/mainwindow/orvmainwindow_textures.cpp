// The effect textures of the main window: loaded once, at the first
// document, for the groups the accepted add-ons ask for, and kept for the run.

#include "app/mainwindow/orvmainwindow.h"

#include "helper/helper_utils.h"
#include "model/addons/textureloader.h"

namespace {

CTextureLoader Loader(const QString &userFolder)
{
    return CTextureLoader(userFolder, Helper::InstallationFolder() + QStringLiteral("/textures/"));
}

} // namespace

void OrvMainWindow::LoadTexture(QString file, int slot, int width, int height, int bytesPerPixel, int type,
                                int halve, int eightBit)
{
    Loader(m_strUserPath).LoadTexture(file, slot, width, height, bytesPerPixel, type, halve, eightBit);
}

void OrvMainWindow::LoadAllTextures()
{
    Loader(m_strUserPath).LoadAllTextures(m_AddonTable.Addons());
    m_bTexturesLoaded = true;
}

void OrvMainWindow::FreeAllTextures()
{
    Loader(m_strUserPath).FreeAllTextures();
    m_bTexturesLoaded = false;
}
