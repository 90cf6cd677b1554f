/*
 * Fills the texture slots behind the MP_UI calls with raw texel files, for the texture groups that
 * valid add-ons use. LoadAllTextures gets those groups from WantedGroups, marks some slots as
 * needed and passes each table row to LoadTexture, which allocates the slot, reads the file and
 * converts the texels where the slot is smaller. Slots not marked as needed are skipped, so other
 * marks must be set before loading starts. A texture that fails is logged and its slot released,
 * and loading goes on with the next row.
 */
#include "model/addons/textureloader.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/texturetable.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <bit>
#include <new>
#include <cstdio>

// Texture files hold little-endian 16-bit values, read straight into the slots.
static_assert(std::endian::native == std::endian::little);

CTextureLoader::CTextureLoader(QString userFolder, QString textureFolder, LogFunction log)
    : m_strUserFolder(std::move(userFolder)), m_strTextureFolder(std::move(textureFolder)), m_Log(std::move(log))
{
    // File names are simply appended, hence the closing slash. An empty folder stays empty,
    // because a lone slash would turn the lookup towards the root. The user folder gets no such
    // treatment and must arrive with its slash.
    if (!m_strTextureFolder.isEmpty() && !m_strTextureFolder.endsWith(QLatin1Char('/')))
        m_strTextureFolder += QLatin1Char('/');
}

void CTextureLoader::Log(const QString &line) const
{
    if (m_Log) {
        m_Log(line);
        return;
    }
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Converts bytes to units of 1048576 with up to six significant digits: 1572864 bytes give "1.5".
QString CTextureLoader::MemoryText(double bytes) { return QString::number(bytes / 1048576.0, 'g', 6); }

void CTextureLoader::LoadTexture(const QString &file, int slot, int width, int height, int bytesPerPixel, int type,
                                 int halve, int eightBit)
{
    (void)halve; // this build keeps every texture at its full size
    if (!MP_UI_GetTextureNeeded(slot))
        return;
    // An 8-bit texture's slot holds only the converted texels; the file's
    // 16-bit ones pass through the scratch buffer.
    const int slotItemSize = eightBit && bytesPerPixel == 6 ? 3 : bytesPerPixel;
    MP_UI_AllocTextureData(slot, width, height, slotItemSize, type);
    // A file in the user's "Addons/textures/" takes precedence over one of the same name in the
    // texture folder.
    QString path = m_strUserFolder + QStringLiteral("Addons/textures/") + file;
    if (!QFileInfo::exists(path))
        path = m_strTextureFolder + file;
    auto *slotData = static_cast<char *>(MP_UI_GetTexturePointer(slot));
    // The cast comes first so that the whole product is computed in 64 bits. A 1024 x 1024 texture
    // with 6 bytes per texel needs 6291456 bytes from the file, while its 8-bit slot takes
    // 3145728.
    const qint64 bytes = static_cast<qint64>(width) * height * bytesPerPixel;
    char *data = slotData;
    if (slotData && slotItemSize != bytesPerPixel) {
        try {
            // The buffer only grows and is reused by later textures, so it ends up as large as the
            // biggest converted file.
            if (m_Scratch.size() < static_cast<size_t>(bytes))
                m_Scratch.resize(static_cast<size_t>(bytes));
            data = m_Scratch.data();
        } catch (const std::bad_alloc &) {
            // Releasing the slot and clearing the pointer sends this failure through the same exit
            // as a failed slot allocation.
            MP_UI_FreeTextureData(slot);
            slotData = nullptr;
        }
    }
    if (!slotData) {
        Log(QStringLiteral(" Texture ") + path + QStringLiteral(" -> no memory"));
        return;
    }
    QFile texture(path);
    qint64 got = 0;
    if (QFileInfo(path).isFile() && texture.open(QIODevice::ReadOnly)) {
        // One read may return less than was asked for, so reading goes on until the size is
        // reached, the file ends or an error occurs. Bytes beyond the expected size are ignored.
        while (got < bytes) {
            const qint64 n = texture.read(data + got, bytes - got);
            if (n <= 0)
                break;
            got += n;
        }
    }
    if (got != bytes) {
        // An empty slot, not one of undefined texels: the operator skips it.
        MP_UI_FreeTextureData(slot);
        Log(QStringLiteral(" Texture ") + path +
            (QFileInfo::exists(path) ? QStringLiteral(" -> too short or unreadable: ") + QString::number(got) +
                                           QLatin1Char('/') + QString::number(bytes)
                                     : QStringLiteral(" -> missing")));
        return;
    }
    // The pointers differ only when the file was read into the scratch buffer; otherwise the
    // texels are already in their slot.
    if (data != slotData)
        MP_UI_ConvertRGB48toRGB888(width, height, reinterpret_cast<const uint16_t *>(data),
                                   reinterpret_cast<uint8_t *>(slotData));
}

// Joins the flags of all valid add-ons, so a group wanted by several appears once, in the order of
// the table.
QStringList CTextureLoader::WantedGroups(const std::array<sAddon, CAddonTable::kSlots> &addons)
{
    // Flag and group are matched by index alone: the order of the assignments below must follow
    // that of TextureTableGroups().
    bool wanted[6] = {};
    for (const sAddon &addon : addons) {
        if (!addon.bValid)
            continue;
        wanted[0] |= addon.bTextures2d;
        wanted[1] |= addon.bTexturesCd0;
        wanted[2] |= addon.bTexturesCd2;
        wanted[3] |= addon.bTexturesAn;
        wanted[4] |= addon.bTexturesNat;
        wanted[5] |= addon.bTexturesLi;
    }
    QStringList groups;
    for (size_t g = 0; g < TextureTableGroups().size(); ++g)
        if (wanted[g])
            groups << QString::fromStdString(TextureTableGroups()[g]);
    return groups;
}

double CTextureLoader::LoadAllTextures(const std::array<sAddon, CAddonTable::kSlots> &addons)
{
    const double start = MP_UI_GetActualTime();
    // The slots are marked before the rows of their group are loaded, since LoadTexture returns at
    // once for an unmarked slot.
    for (const QString &group : WantedGroups(addons)) {
        // The operators without a texture slider.
        if (group == QLatin1String("2d"))
            for (int slot : {2, 3, 40, 41, 42, 43, 44, 45})
                MP_UI_SetTextureNeeded(slot, 1);
        if (group == QLatin1String("nat"))
            for (int slot : {32, 1})
                MP_UI_SetTextureNeeded(slot, 1);
        for (const STextureTableRow &row : TextureTableRows(group.toStdString()))
            LoadTexture(QString::fromStdString(row.file), row.slot, row.width, row.height, row.bytesPerPixel,
                        row.type, row.halve, row.eightBit);
    }
    const double memory = MP_UI_GetTextureMemory();
    if (MP_UI_GetShowExecuteKernelOutput())
        Log(QString::number(static_cast<long long>(MP_UI_CalcTimeDifference(start))) +
            QStringLiteral(" ms - LoadAllTextures - Texture Memory: ") + MemoryText(memory) + QStringLiteral(" MB"));
    return memory;
}

void CTextureLoader::FreeAllTextures()
{
    // The memory is queried after the release, so the log shows what is still held. The scratch
    // buffer is not part of this and keeps its size.
    MP_UI_FreeTexturesData();
    Log(QStringLiteral("FreeAllTextures - Texture Memory: ") + MemoryText(MP_UI_GetTextureMemory()) +
        QStringLiteral(" MB"));
}
