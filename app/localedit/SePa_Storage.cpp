// Writing and reading the selective painter's masks, composite pictures and
// records in a project's data folder.

#include "app/localedit/SelectivePainterStorage.h"

#include "app/localedit/SePa_Exceptions.h"
#include "app/localedit/SePa_ImageContainer.h"
#include "app/localedit/SePa_MaskContainer.h"
#include "app/localedit/SePa_Painter.h"
#include "app/localedit/SelectivePainterWindow.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/imagefile/imagefile.h"

#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <cstdio>
#include <filesystem>

using Desc = CSePa_MaskDescription;

namespace {

// Reads a size stored either as a list of two values or as one text such as "6000x4000", split at
// a blank, a comma or an x. Anything that does not give two whole numbers becomes 0 x 0, which the
// callers treat as nothing stored. Negative numbers pass through, so callers test for sides below
// 1.
Helper::CSize ReadSize(const CIniFile &ini, const QString &key)
{
    const QVariant v = ini.Value(key);
    QStringList parts = v.toStringList();
    if (parts.size() == 1)
        parts = parts.front().split(QRegularExpression(QStringLiteral("[ ,x]")), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return Helper::CSize(0, 0);
    bool okW = false, okH = false;
    const int w = parts[0].trimmed().toInt(&okW), h = parts[1].trimmed().toInt(&okH);
    return okW && okH ? Helper::CSize(w, h) : Helper::CSize(0, 0);
}

// Stores the width first and the height second, the order ReadSize relies on.
void WriteSize(CIniFile &ini, const QString &key, const Helper::CSize &size)
{
    ini.SetValue(key, QStringList{QString::number(size.width), QString::number(size.height)});
}

// Refused before anything is allocated: a side above 65,535 or more pixels
// than a picture of the program can have.
bool SizeAllowed(const Helper::CSize &size)
{
    // The sides are tested first, so the area is computed only for sides within the limit.
    return size.width <= SelectivePainterStorage::kMaxSide && size.height <= SelectivePainterStorage::kMaxSide &&
           size.Area() <= kMaxImagePixels;
}

// Saving, loading and the check before loading all take the name from here, so they agree on the
// file of a mask.
QString Identifier(Desc::EType type)
{
    switch (type) {
    case Desc::eTYPE_COMPOSITE: return CSePa_MaskContainer::ID_COMPOSITE_MASK;
    case Desc::eTYPE_TEXTURE: return CSePa_MaskContainer::ID_TEXTURE_MASK;
    default: return CSePa_MaskContainer::ID_STANDARD_MASK;
    }
}

// Walks the enabled slots from the static description alone, so it works before any mask exists.
void ForEachEnabledSlot(const std::function<void(Desc::EType, unsigned int)> &visit)
{
    for (const Desc::EType type : {Desc::eTYPE_STANDARD, Desc::eTYPE_COMPOSITE, Desc::eTYPE_TEXTURE})
        for (unsigned int i = 0; i < Desc::sMaxSubTypes(type); ++i)
            if (Desc::sIsEnabled(type, i))
                visit(type, i);
}

} // namespace

// --- containers ----------------------------------------------------------------

void CSePa_MaskContainer::tSave(CIniFile &ini, const QString &folder) const
{
    std::printf("CSePa_MaskContainer::Save()\n");
    if (!m_bCreated) {
        std::printf("CSePa_MaskContainer::Save() -> There is nothing to save...\n");
        return;
    }
    // The save is const for callers, yet it fills the container's own buffer list, hence the cast.
    auto *self = const_cast<CSePa_MaskContainer *>(this);
    // The list is a member that earlier saves and loads also used; entries left in it would be
    // written again.
    self->m_BufferIO.ClrIOBuffer();
    self->m_BufferIO.ClrParams();
    WriteSize(ini, ID_RESOLUTION, m_Size);
    self->ForEachEnabled([&](Desc::EType type, unsigned int i, CSePa_MaskBuffer &mask, SSePa_MaskParam &param) {
        // Both records of each enabled slot are written, occupied or not, so a load finds the
        // flags of the empty slots too; only occupied masks get a file.
        param.Save(ini);
        mask.Param().Save(ini);
        if (mask.IsOccupied())
            self->m_BufferIO.AddParam(FilePath(folder, Identifier(type), i), mask);
    });
    if (m_BufferIO.ParamCount() > 0) {
        // The files are written in one go after the walk: first the list is complete, then its
        // buffer is set up, then it is saved.
        self->m_BufferIO.tSetUpIOBuffer();
        m_BufferIO.tSaveIOBuffer();
    }
}

// Condenses the state of the masks into one number, with 0 when no masks exist. The records are
// hashed through their own Save, so a field counts as soon as it is stored in the settings. Each
// result seeds the next hash, which makes the order of the slots matter.
size_t CSePa_MaskContainer::Fingerprint() const
{
    if (!m_bCreated)
        return 0;
    size_t seed = qHashMulti(1, m_Size.width, m_Size.height);
    auto *self = const_cast<CSePa_MaskContainer *>(this);
    self->ForEachEnabled([&](Desc::EType, unsigned int, CSePa_MaskBuffer &mask, SSePa_MaskParam &param) {
        // A fresh settings object for each slot, so that no keys of the slots before are hashed
        // again.
        CIniFile settings;
        param.Save(settings);
        mask.Param().Save(settings);
        for (const QString &key : settings.Keys())
            seed = qHashMulti(seed, key, settings.Value(key).toString());
        // Pixels of an unoccupied mask are left out, just as they are not saved.
        if (mask.IsOccupied() && mask.IsValid())
            seed = qHashBits(mask.Data(), size_t(mask.Capacity()) * sizeof(*mask.Data()), seed);
    });
    return seed;
}

// Replaces the masks with the stored set. The old masks go first, so without a stored resolution
// the container ends up empty, and an exception can leave it partly loaded; LoadProject clears it
// in that case.
void CSePa_MaskContainer::tLoad(const CIniFile &ini, const QString &folder)
{
    std::printf("CSePa_MaskContainer::tLoad()\n");
    DestroyMasks();
    const Helper::CSize size = ReadSize(ini, ID_RESOLUTION);
    if (size.width < 1 || size.height < 1) {
        std::printf("CSePa_MaskContainer::tLoad() -> There is nothing to load...\n");
        return;
    }
    // Checked before tCreateMasks, so an absurd stored size is refused before buffers of that size
    // are requested.
    if (!SizeAllowed(size))
        throw Helper::CExceptionInvalidParameter();
    tCreateMasks(size);
    if (!m_bCreated)
        throw CSePa_ExceptionMasksNotAvailable();
    m_BufferIO.ClrIOBuffer();
    m_BufferIO.ClrParams();
    ForEachEnabled([&](Desc::EType type, unsigned int i, CSePa_MaskBuffer &mask, SSePa_MaskParam &param) {
        param.Load(ini);
        // The buffer's record must be read before IsOccupied is asked, since the stored flag
        // decides whether a file is expected.
        mask.Param().Load(ini);
        if (mask.IsOccupied())
            m_BufferIO.AddParam(FilePath(folder, Identifier(type), i), mask);
    });
    if (m_BufferIO.ParamCount() > 0) {
        m_BufferIO.tSetUpIOBuffer();
        m_BufferIO.tLoadIOBuffer();
    }
}

// Works like the mask save, but over the composite slots alone and with its own resolution key, as
// pictures and masks may differ in size.
void CSePa_ImageContainer::tSave(CIniFile &ini, const QString &folder) const
{
    std::printf("CSePa_ImageContainer::Save()\n");
    if (!m_bCreated) {
        std::printf("CSePa_ImageContainer::Save() -> There is nothing to save...\n");
        return;
    }
    auto *self = const_cast<CSePa_ImageContainer *>(this);
    self->m_BufferIO.ClrIOBuffer();
    self->m_BufferIO.ClrParams();
    WriteSize(ini, ID_COMPOSITE_RESOLUTION, m_Size);
    for (unsigned int i = 0; i < m_apCompositeImage.size(); ++i) {
        if (!Desc::sIsEnabled(Desc::eTYPE_COMPOSITE, i))
            continue;
        CSePa_ImageBuffer &image = *m_apCompositeImage[i];
        // A picture has only the buffer record; the switch and the effect values belong to the
        // composite mask of the same index.
        image.Param().Save(ini);
        if (image.IsOccupied())
            self->m_BufferIO.AddParam(FilePath(folder, ID_COMPOSITE_IMAGE, i), image);
    }
    if (m_BufferIO.ParamCount() > 0) {
        self->m_BufferIO.tSetUpIOBuffer();
        m_BufferIO.tSaveIOBuffer();
    }
}

// Follows the steps of the mask load: destroy, check the size, create, read each record, then load
// the files of the occupied pictures together.
void CSePa_ImageContainer::tLoad(const CIniFile &ini, const QString &folder)
{
    std::printf("CSePa_ImageContainer::tLoad()\n");
    DestroyImages();
    const Helper::CSize size = ReadSize(ini, ID_COMPOSITE_RESOLUTION);
    if (size.width < 1 || size.height < 1) {
        std::printf("CSePa_ImageContainer::tLoad() -> There is nothing to load...\n");
        return;
    }
    if (!SizeAllowed(size))
        throw Helper::CExceptionInvalidParameter();
    tCreateImages(size);
    if (!m_bCreated)
        throw CSePa_ExceptionImagesNotAvailable();
    m_BufferIO.ClrIOBuffer();
    m_BufferIO.ClrParams();
    for (unsigned int i = 0; i < m_apCompositeImage.size(); ++i) {
        if (!Desc::sIsEnabled(Desc::eTYPE_COMPOSITE, i))
            continue;
        CSePa_ImageBuffer &image = *m_apCompositeImage[i];
        image.Param().Load(ini);
        if (image.IsOccupied())
            m_BufferIO.AddParam(FilePath(folder, ID_COMPOSITE_IMAGE, i), image);
    }
    if (m_BufferIO.ParamCount() > 0) {
        m_BufferIO.tSetUpIOBuffer();
        m_BufferIO.tLoadIOBuffer();
    }
}

// --- the project hooks -----------------------------------------------------------

namespace SelectivePainterStorage {

namespace {

// Matches whole names with exactly two digits, such as "CompositeImage07.dat", and not
// "TextureMask7.dat" or a copy with a further ending. The expression is built once, on first use.
const QRegularExpression &OwnedRawName()
{
    static const QRegularExpression re(QStringLiteral("^(StandardMask|CompositeMask|TextureMask|CompositeImage)\\d\\d\\.dat$"));
    return re;
}

// This decides which files a save may move into the project folder or delete from it, so a new
// kind of file has to be added here.
bool IsOwnedName(const QString &name) { return name == STR_SETTINGS_FILE || OwnedRawName().match(name).hasMatch(); }

SOutcome Failure(const QString &file, const QString &message)
{
    SOutcome outcome;
    outcome.ok = false;
    outcome.file = file;
    outcome.message = message;
    std::printf("SelectivePainterStorage -> %s: %s\n", qPrintable(message), qPrintable(file));
    return outcome;
}

// Gives -1 when the file cannot be read or holds no number, so SaveProject does not take such a
// file for a newer version and replaces it.
int StoredVersion(const QString &ini)
{
    CIniFile file;
    if (!file.Read(ini))
        return -1;
    bool ok = false;
    const int major = file.Value(ID_FILE_VERSION_MAJOR).toString().toInt(&ok);
    return ok ? major : -1;
}

// The painter's own files of folder (not sub-folders, not hidden files).
QStringList OwnedFiles(const QString &folder)
{
    QStringList owned;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot))
        if (IsOwnedName(name))
            owned.append(name);
    return owned;
}

void Clear(ISelectivePainterWindow &window)
{
    window.MaskContainer().DestroyMasks();
    window.ImageContainer().DestroyImages();
    // The painter prepares its data again after both containers were emptied, not before.
    window.Painter().PrepareData(false);
}

} // namespace

QString SettingsFilepath(const QString &folder) { return folder + QLatin1Char('/') + STR_SETTINGS_FILE; }

// Writes the complete set into a staging folder and moves it into place only when every file was
// written, so a failed write leaves the former set as it was. The raw files are moved first, the
// settings file after them, and files that are no longer needed are deleted last.
SOutcome SaveProject(ISelectivePainterWindow &window, const QString &dataFolder)
{
    std::printf("CSelectivePainter::SaveProject() -> %s\n", qPrintable(dataFolder));
    const QString folder = dataFolder + QLatin1Char('/') + STR_DIR_NAME;
    if (!QDir().mkpath(folder))
        return Failure(folder, QStringLiteral("folder cannot be created"));
    const QString iniPath = SettingsFilepath(folder);
    // Checked before anything is written, because replacing the files would lose what a newer
    // version stored.
    if (QFileInfo::exists(iniPath) && StoredVersion(iniPath) > kVersionMajor)
        return Failure(iniPath, QStringLiteral("written by a newer version, kept as it is"));

    // The new set goes to a hidden staging folder first.
    const QString staging = folder + QStringLiteral("/.saving");
    // Leftovers of an interrupted save would otherwise be picked up as part of the new set.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return Failure(staging, QStringLiteral("folder cannot be created"));
    CIniFile ini;
    ini.SetValue(ID_FILE_VERSION_MAJOR, kVersionMajor);
    ini.SetValue(ID_FILE_VERSION_MINOR, kVersionMinor);
    std::printf("CSelectivePainter::SaveProject() -> Saving data version  V%d.%d\n", kVersionMajor, kVersionMinor);
    try {
        // Both containers write into the same settings object, which goes to disk after they are
        // done.
        window.MaskContainer().tSave(ini, staging);
        window.ImageContainer().tSave(ini, staging);
    } catch (const std::exception &) {
        // The buffer lists name the file that failed, under its staged name.
        QString failed = window.MaskContainer().LastFailedFile();
        if (failed.isEmpty())
            failed = window.ImageContainer().LastFailedFile();
        // The staged path means nothing to the user once staging is gone:
        // "/.saving/TextureMask02.dat" is reported as "/TextureMask02.dat" in the painter's
        // folder.
        failed = failed.isEmpty() ? folder : folder + QLatin1Char('/') + QFileInfo(failed).fileName();
        QDir(staging).removeRecursively();
        return Failure(failed, QStringLiteral("could not be written"));
    }
    const QString stagedIni = SettingsFilepath(staging);
    if (!ini.Write(stagedIni)) {
        QDir(staging).removeRecursively();
        return Failure(iniPath, QStringLiteral("the settings file could not be written"));
    }

    // Everything was written: the new set replaces the painter's old files.
    const QStringList fresh = OwnedFiles(staging);
    std::error_code error;
    for (const QString &name : fresh) {
        // The settings file waits until all raw files are in place, as it is the one that refers
        // to them.
        if (name == STR_SETTINGS_FILE)
            continue;
        // This rename replaces an existing target, which QFile::rename refuses to do, and with the
        // error code it reports a failure instead of throwing.
        std::filesystem::rename((staging + QLatin1Char('/') + name).toStdString(),
                                (folder + QLatin1Char('/') + name).toStdString(), error);
        if (error)
            return Failure(folder + QLatin1Char('/') + name, QStringLiteral("could not be put in place"));
    }
    std::filesystem::rename(stagedIni.toStdString(), iniPath.toStdString(), error);
    if (error)
        return Failure(iniPath, QStringLiteral("could not be put in place"));
    // Removes files of slots that were occupied at an earlier save and are empty now; names the
    // painter does not own stay.
    for (const QString &name : OwnedFiles(folder))
        if (!fresh.contains(name))
            QFile::remove(folder + QLatin1Char('/') + name);
    QDir(staging).removeRecursively();
    return SOutcome();
}

// Loads the painter's part of a project. A project without settings, or with another major
// version, counts as success with an empty painter. A size or a file that fails the checks is
// reported while the painter's current state is still untouched; only a failure during the load
// itself leaves it empty.
SOutcome LoadProject(ISelectivePainterWindow &window, const QString &dataFolder)
{
    std::printf("CSelectivePainter::tLoadProject() -> %s\n", qPrintable(dataFolder));
    const QString folder = dataFolder + QLatin1Char('/') + STR_DIR_NAME;
    const QString iniPath = SettingsFilepath(folder);
    CIniFile ini;
    if (!QFileInfo(iniPath).isFile() || !ini.Read(iniPath)) {
        Clear(window);
        return SOutcome();
    }
    bool ok = false;
    int major = ini.Value(ID_FILE_VERSION_MAJOR).toString().toInt(&ok);
    // A failed toInt yields 0, which could pass for a real version, so -1 stands for none.
    if (!ok)
        major = -1;
    int minor = ini.Value(ID_FILE_VERSION_MINOR).toString().toInt(&ok);
    if (!ok)
        minor = -1;
    std::printf("CSelectivePainter::tLoadProject() -> Found data version  V%d.%d\n", major, minor);
    // Only the major number decides; the minor one is just printed.
    if (major != kVersionMajor) {
        Clear(window);
        return SOutcome();
    }

    // Everything the load will rely on is checked before anything is cleared.
    const Helper::CSize maskSize = ReadSize(ini, CSePa_MaskContainer::ID_RESOLUTION);
    const Helper::CSize imageSize = ReadSize(ini, CSePa_ImageContainer::ID_COMPOSITE_RESOLUTION);
    // A missing resolution reads as 0 x 0 and passes, and the container concerned then loads
    // nothing.
    if (!SizeAllowed(maskSize) || !SizeAllowed(imageSize))
        return Failure(iniPath, QStringLiteral("the stored resolution is too large"));
    const bool compressed = MP_UI_GetBufferCompressionMode() != 0;
    QString bad, damaged;
    auto check = [&](SSePa_ParamBase::EType kind, unsigned int index, const QString &identifier,
                     const Helper::CSize &size, int bytesPerPixel) {
        // A temporary record of the same kind and index reads the same settings group as the real
        // one, so the flag is known without touching the containers.
        SSePa_BufferParam param(kind, index);
        param.Load(ini);
        // Slots without a file are skipped, and after the first problem the remaining files are
        // not read at all.
        if (!param.bOccupied || !bad.isEmpty() || !damaged.isEmpty() || size.width < 1 || size.height < 1)
            return;
        const QString path = window.MaskContainer().FilePath(folder, identifier, index);
        // The expected length follows from the stored size: at 6000 x 4000 a mask takes 48,000,000
        // bytes and a composite picture 144,000,000.
        const Helper::EBufferFileForm form = Helper::ProbeBufferFile(path, size.Area() * bytesPerPixel);
        // A file must have the form that the current compression mode uses, unless the probe finds
        // that it could be either.
        const bool fits = form == Helper::EBufferFileForm::eEITHER ||
                          form == (compressed ? Helper::EBufferFileForm::eCOMPRESSED : Helper::EBufferFileForm::eRAW);
        if (!fits)
            bad = path;
        // A damaged stream would only show while loading, after the masks in
        // memory are gone: every file is read through once before.
        else if (!Helper::VerifyBufferFile(path, size.Area() * bytesPerPixel))
            damaged = path;
    };
    ForEachEnabledSlot([&](Desc::EType type, unsigned int i) {
        const SSePa_ParamBase::EType kind = type == Desc::eTYPE_STANDARD    ? SSePa_ParamBase::ePARAM_STANDARD_MASK
                                            : type == Desc::eTYPE_COMPOSITE ? SSePa_ParamBase::ePARAM_COMPOSITE_MASK
                                                                            : SSePa_ParamBase::ePARAM_TEXTURE_MASK;
        // Masks take two bytes a pixel and composite pictures six, each with its own stored
        // resolution.
        check(kind, i, Identifier(type), maskSize, 2);
        if (type == Desc::eTYPE_COMPOSITE)
            check(SSePa_ParamBase::ePARAM_COMPOSITE_IMAGE, i, CSePa_ImageContainer::ID_COMPOSITE_IMAGE, imageSize, 6);
    });
    if (!bad.isEmpty())
        return Failure(bad, QStringLiteral("the mask file does not hold the stored picture size"));
    if (!damaged.isEmpty())
        return Failure(damaged, QStringLiteral("the mask file is damaged"));

    // From here on the former state is gone, so every check that can keep it has to come before
    // this line.
    Clear(window);
    try {
        window.MaskContainer().tLoad(ini, folder);
        window.ImageContainer().tLoad(ini, folder);
        // Runs after both loads, when the masks and the pictures are in place.
        window.Painter().PrepareData(false);
    } catch (const std::exception &e) {
        // The name is asked for before Clear empties the containers, and a mask file takes
        // precedence over a picture file.
        QString failed = window.MaskContainer().LastFailedFile();
        if (failed.isEmpty())
            failed = window.ImageContainer().LastFailedFile();
        // Drops whatever was loaded before the exception, so no half-filled set remains for the
        // painter.
        Clear(window);
        return Failure(failed.isEmpty() ? folder : failed, QString::fromLatin1(e.what()));
    }
    return SOutcome();
}

} // namespace SelectivePainterStorage
