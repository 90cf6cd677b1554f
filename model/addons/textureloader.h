#pragma once
// Reads effect texture files into the engine's texture slots.
//
// A texture is read only when its slot is marked as needed (by an operator
// page's texture slider, or by the loader for operators without one) and its
// group is asked for by an accepted add-on. The per-user "Addons/textures/"
// is looked at before the installation's "textures" folder. A file gives
// exactly width x height x 6 bytes, whatever its length: a longer file is
// read no further, and a file that is missing, short or cannot be read
// leaves the slot empty with a line naming it, so the operator finds no
// texture and leaves the picture as it was. Textures stay for the run.

#include "model/addons/addontable.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <functional>
#include <vector>

class CTextureLoader
{
public:
    using LogFunction = std::function<void(const QString &line)>;

    // userFolder: the per-user folder with its trailing "/"; textureFolder:
    // the installation's "textures" folder. log: unset prints to standard output.
    CTextureLoader(QString userFolder, QString textureFolder, LogFunction log = {});

    void LoadTexture(const QString &file, int slot, int width, int height, int bytesPerPixel, int type, int halve,
                     int eightBit);
    // Loads the wanted groups; the memory the slots hold then, in bytes.
    double LoadAllTextures(const std::array<sAddon, CAddonTable::kSlots> &addons);
    void FreeAllTextures();

    // The groups at least one accepted add-on asks for, in loading order.
    static QStringList WantedGroups(const std::array<sAddon, CAddonTable::kSlots> &addons);
    // The text of a memory figure in MB, six significant digits.
    static QString MemoryText(double bytes);

private:
    void Log(const QString &line) const;

    QString m_strUserFolder;
    QString m_strTextureFolder;
    LogFunction m_Log;
    // The 16-bit file of an 8-bit texture, read here and converted into its
    // slot; kept for the next file of the same load.
    std::vector<char> m_Scratch;
};
