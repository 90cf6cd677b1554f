// The selective painter's folder in a project: round trips, the settings
// file's content, damaged and newer folders, and failed writes.

#include "helper/helper_buffers.h"
#include "app/localedit/SelectivePainterStorage.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "tests/app/localedit/fakepainterwindow.h"
#include "tests/support/enginestart.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

namespace S = SelectivePainterStorage;
using D = CSePa_MaskDescription;

// Sets the compression mode of the mask files for one scope. The mode is global to the program, so
// the destructor puts the previous one back even when a failed ASSERT leaves the test early. Mode
// 0 writes the plain pixels, mode 1 the compressed form.
class CCompressionMode
{
public:
    explicit CCompressionMode(int mode) : m_previous(MP_UI_GetBufferCompressionMode())
    {
        MP_UI_SetBufferCompressionMode(mode);
    }
    ~CCompressionMode() { MP_UI_SetBufferCompressionMode(m_previous); }

private:
    int m_previous;
};

// Every file of a folder with its bytes.
std::map<QString, QByteArray> Snapshot(const QString &folder)
{
    // A map is sorted by name, so two snapshots are equal exactly when names and bytes agree.
    // Subfolders are not listed and need a check of their own.
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly))
            files[name] = f.readAll();
    }
    return files;
}

class SePaStorage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Neither the data folder nor the painter's folder in it exists yet. Saving has to create
        // them, and a test that writes its own settings file creates them first.
        data = dir.path() + QStringLiteral("/project.acutixdata");
        folder = data + QStringLiteral("/SelectivePainter");
        w.Open();
    }
    void PaintMask3()
    {
        // AccessSelectedMask gives the mask chosen here, so the selection comes first.
        w.m_Masks.OnSelectMask(StandardMask(3));
        CSePa_MaskBuffer &mask = w.m_Masks.AccessSelectedMask();
        // The values wrap at 16 bits: pixel 9363 gets 65541 - 65536 = 5. Both bytes of a pixel
        // vary this way, so swapped or shifted bytes would be noticed.
        for (unsigned int i = 0; i < mask.Capacity(); ++i)
            mask.Data()[i] = static_cast<uint16_t>(i * 7);
        // Writing into the pixels directly does not mark the mask as painted, and saving makes a
        // file only for masks marked so.
        mask.Param().bOccupied = true;
        SSePa_MaskParam &p = w.m_Masks.GetSelectedMaskParam();
        p.bActive = true;
        // 0.1 has no exact binary form, so a careless way through text would change its last bits.
        p.fIntensityRel = 0.1f;
    }
    QTemporaryDir dir;
    QString data, folder;
    CFakePainterWindow w;
};

TEST_F(SePaStorage, SettingsFileAndRawFileOfOnePaintedMask)
{
    CCompressionMode raw(0);
    PaintMask3();
    ASSERT_TRUE(S::SaveProject(w, data).ok);
    CIniFile ini;
    ASSERT_TRUE(ini.Read(folder + QStringLiteral("/SelectivePainter.ini")));
    EXPECT_EQ(ini.Value(QStringLiteral("VersionMajor")).toString(), QStringLiteral("1"));
    EXPECT_EQ(ini.Value(QStringLiteral("VersionMinor")).toString(), QStringLiteral("3"));
    EXPECT_EQ(ini.Value(QStringLiteral("MaskResolution")).toStringList(), (QStringList{"600", "400"}));
    EXPECT_EQ(ini.Value(QStringLiteral("CompositeImageResolution")).toStringList(), (QStringList{"600", "400"}));
    // Settings are written for each of these slots whether painted or not; only slot 3 is marked
    // as occupied.
    for (const int slot : {0, 1, 2, 3, 4, 8, 9}) {
        const QString n = QString::number(slot).rightJustified(2, QLatin1Char('0'));
        EXPECT_TRUE(ini.Contains(QStringLiteral("Type_Standard_%1/bActive").arg(n))) << slot;
        EXPECT_EQ(ini.Value(QStringLiteral("Mask_Standard_%1/bOccupied").arg(n)).toString(),
                  slot == 3 ? QStringLiteral("true") : QStringLiteral("false"));
    }
    EXPECT_FALSE(ini.Contains(QStringLiteral("Type_Standard_05/bActive")));
    // 600 * 400 pixels of two bytes are 480000 bytes: the raw file has no header.
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/StandardMask03.dat")).size(), 480000);
    // The settings file and one mask. Hidden entries and folders are counted too, so nothing may
    // be left over from the saving itself.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);

    // Cleared and saved again: the raw file goes.
    w.m_Masks.ClearSelectedMask();
    ASSERT_TRUE(S::SaveProject(w, data).ok);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/StandardMask03.dat")));
}

TEST_F(SePaStorage, RoundTripsKeepEveryBitCompressedOrNot)
{
    // The second round saves over the files of the first, so it also covers a change of form in an
    // existing folder.
    for (const int mode : {0, 1}) {
        CCompressionMode compression(mode);
        PaintMask3();
        // Slot 8 is not painted: its settings have to survive although it has no mask file.
        w.m_Masks.GetParam(StandardMask(8)).fIntensityRel = 0.123456789f;
        ASSERT_TRUE(S::SaveProject(w, data).ok);
        CFakePainterWindow other;
        ASSERT_TRUE(S::LoadProject(other, data).ok) << mode;
        ASSERT_TRUE(other.m_Masks.IsCreated());
        const CSePa_MaskBuffer &a = w.m_Masks.AccessMask(StandardMask(3));
        const CSePa_MaskBuffer &b = other.m_Masks.AccessMask(StandardMask(3));
        EXPECT_TRUE(b.IsOccupied());
        EXPECT_EQ(std::memcmp(a.Data(), b.Data(), a.Capacity() * 2), 0);
        const float f1 = other.m_Masks.GetParam(StandardMask(3)).fIntensityRel;
        const float f2 = other.m_Masks.GetParam(StandardMask(8)).fIntensityRel;
        // The bytes are compared because == would also accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&f1, &w.m_Masks.GetParam(StandardMask(3)).fIntensityRel, 4), 0);
        EXPECT_EQ(std::memcmp(&f2, &w.m_Masks.GetParam(StandardMask(8)).fIntensityRel, 4), 0);
        EXPECT_TRUE(other.m_Masks.GetParam(StandardMask(3)).bActive);
        EXPECT_NE(other.m_Painter.Data().apStandardMask[3], nullptr); // prepared for the pipeline
    }
}

TEST_F(SePaStorage, OlderFormsAndMissingKeysAreRead)
{
    CAllSubTypesEnabled all;
    QDir().mkpath(folder);
    QFile ini(folder + QStringLiteral("/SelectivePainter.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Here the size and the intensity are in their older spellings, where a save now writes the
    // size as a plain list of two numbers. The texture section has just one key, so the rest of
    // its values must come from the defaults checked below.
    ini.write("[General]\nVersionMajor=1\nVersionMinor=3\nMaskResolution=@Size(60 40)\n"
              "[Type_Standard_01]\nbActive=true\nfIntensityRel=@Variant(\\0\\0\\0\\x87=\\xcc\\xcc\\xcd)\n"
              "[Type_Texture_00]\nbActive=false\n");
    ini.close();
    CFakePainterWindow other(60, 40);
    ASSERT_TRUE(S::LoadProject(other, data).ok);
    EXPECT_EQ(other.m_Masks.Size(), Helper::CSize(60, 40));
    const SSePa_MaskParam &p = other.m_Masks.GetParam(StandardMask(1));
    EXPECT_TRUE(p.bActive);
    // Compared with == and not with a tolerance: the older spelling has to give the exact float.
    EXPECT_EQ(p.fIntensityRel, 0.1f);
    const SSePa_MaskParam &t = other.m_Masks.GetParam(D(D::eTYPE_TEXTURE, 0));
    EXPECT_EQ(t.fTXT_DistortVRel, 0.75f);
    EXPECT_EQ(t.iTXT_TextureIdx, -1);
    EXPECT_FALSE(other.m_Images.IsCreated()); // no resolution: nothing to load
}

TEST_F(SePaStorage, UnopenedPainterWritesOnlyTheVersionsAndLoadsEmpty)
{
    CFakePainterWindow fresh;
    ASSERT_TRUE(S::SaveProject(fresh, data).ok);
    CIniFile ini;
    ASSERT_TRUE(ini.Read(folder + QStringLiteral("/SelectivePainter.ini")));
    // A painter that was never opened has no masks and no resolution to describe, so just the
    // major and minor version remain.
    EXPECT_EQ(ini.Keys().size(), 2);
    ASSERT_TRUE(S::LoadProject(w, data).ok);
    // The target was opened in SetUp. Loading a folder without a mask resolution succeeds and
    // leaves it without masks, so the old ones do not end up in the new project.
    EXPECT_FALSE(w.m_Masks.IsCreated());
}

struct SDamage
{
    const char *name;
    const char *ini;     // replaces the settings file when set
    qint64 rawLength;    // the raw file cut or grown to this length when >= 0
    // A newer major version is no failure: the load reports success but takes nothing from the
    // folder.
    bool loadFails;
    // Whether the masks that were in memory before the load are still there afterwards. They stay
    // when the load fails and go when it succeeds.
    bool masksKept;
};

TEST_F(SePaStorage, DamagedFoldersFailNamedAndKeepTheMasksInMemory)
{
    CCompressionMode raw(0);
    PaintMask3();
    ASSERT_TRUE(S::SaveProject(w, data).ok);
    const QString rawFile = folder + QStringLiteral("/StandardMask03.dat");
    const QString iniFile = folder + QStringLiteral("/SelectivePainter.ini");
    const QByteArray goodIni = Snapshot(folder)[QStringLiteral("SelectivePainter.ini")];
    const QByteArray goodRaw = Snapshot(folder)[QStringLiteral("StandardMask03.dat")];
    // One byte too few or too many is enough to turn the raw file down. 65535 * 65535 = 4294836225
    // pixels still fit into 32 unsigned bits, but their size at two bytes each does not, so the
    // limit must be checked before any such product is used.
    const SDamage cases[] = {
        {"truncated", nullptr, 479999, true, true},
        {"too long", nullptr, 480001, true, true},
        {"huge", "[General]\nVersionMajor=1\nMaskResolution=100000, 100000\n", -1, true, true},
        {"too many pixels", "[General]\nVersionMajor=1\nMaskResolution=65535, 65535\n", -1, true, true},
        {"version 2", "[General]\nVersionMajor=2\nVersionMinor=0\nMaskResolution=600, 400\n", -1, false, false},
    };
    for (const SDamage &c : cases) {
        // Both files are written anew for each case, so no damage carries over to the next.
        QFile::remove(iniFile);
        QFile::remove(rawFile);
        QFile i(iniFile), r(rawFile);
        ASSERT_TRUE(i.open(QIODevice::WriteOnly) && r.open(QIODevice::WriteOnly));
        i.write(c.ini ? QByteArray(c.ini) : goodIni);
        QByteArray bytes = goodRaw;
        // Cuts the bytes, or fills the added ones with a fixed value.
        if (c.rawLength >= 0)
            bytes.resize(c.rawLength, '\x11');
        r.write(bytes);
        i.close();
        r.close();

        CFakePainterWindow other;
        other.Open();
        // Mask 0 gets a marker pixel. It is not in the saved project, so finding it later means
        // that the old masks were kept.
        other.m_Masks.OnSelectMask(StandardMask(0));
        *other.m_Masks.AccessSelectedMask().Pixel(1, 1) = 4321;
        other.m_Masks.AccessSelectedMask().Param().bOccupied = true;
        const S::SOutcome outcome = S::LoadProject(other, data);
        EXPECT_EQ(outcome.ok, !c.loadFails) << c.name;
        if (c.loadFails) {
            EXPECT_FALSE(outcome.file.isEmpty()) << c.name;
        }
        // Where the mask file itself has the wrong length, it has to be the one named; for the
        // other failures some name is enough.
        if (c.rawLength >= 0) {
            EXPECT_EQ(outcome.file, rawFile) << c.name;
        }
        // After the newer version the buffer is empty, so this is asked before a pixel is read.
        const CSePa_MaskBuffer &kept = other.m_Masks.AccessMask(StandardMask(0));
        EXPECT_EQ(!kept.IsEmpty() && *kept.Pixel(1, 1) == 4321, c.masksKept) << c.name;
    }
}

// A compressed mask file whose size and length prefix are right but whose
// stream is damaged, cut or followed by other bytes: the load fails naming
// it before anything is cleared, and the masks in memory stay.
TEST_F(SePaStorage, DamagedCompressedStreamsFailBeforeTheMasksInMemoryGo)
{
    CCompressionMode compressed(1);
    PaintMask3();
    ASSERT_TRUE(S::SaveProject(w, data).ok);
    const QString maskFile = folder + QStringLiteral("/StandardMask03.dat");
    const QByteArray good = Snapshot(folder)[QStringLiteral("StandardMask03.dat")];
    // Long enough that a change in the middle or in the last few bytes stays clear of the length
    // prefix.
    ASSERT_GT(good.size(), 64);
    ASSERT_NE(good.size(), 480000); // the compressed form
    struct SCase
    {
        const char *name;
        std::function<void(QByteArray &)> damage;
    };
    // Each change leaves the beginning of the file as it was, so the prefix still promises the
    // right length and the damage shows only when the whole stream is read.
    const SCase cases[] = {
        {"flipped byte", [](QByteArray &b) { b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x5a); }},
        {"checksum", [](QByteArray &b) { b[b.size() - 1] = static_cast<char>(b[b.size() - 1] ^ 0x01); }},
        {"cut stream", [](QByteArray &b) { b.chop(7); }},
        {"bytes after", [](QByteArray &b) { b.append("tail", 4); }},
    };
    for (const SCase &c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        QFile::remove(maskFile);
        QFile f(maskFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        CFakePainterWindow other;
        other.Open();
        other.m_Masks.OnSelectMask(StandardMask(0));
        *other.m_Masks.AccessSelectedMask().Pixel(1, 1) = 4321;
        other.m_Masks.AccessSelectedMask().Param().bOccupied = true;
        const S::SOutcome outcome = S::LoadProject(other, data);
        EXPECT_FALSE(outcome.ok) << c.name;
        // The outcome names the mask file and not the settings file, which is intact here.
        EXPECT_EQ(outcome.file, maskFile) << c.name;
        const CSePa_MaskBuffer &kept = other.m_Masks.AccessMask(StandardMask(0));
        EXPECT_TRUE(!kept.IsEmpty() && *kept.Pixel(1, 1) == 4321) << c.name;
    }
    // The undamaged file loads.
    QFile::remove(maskFile);
    // The same bytes without damage have to load, which shows that the failures above came from
    // the changes alone.
    QFile f(maskFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(good);
    f.close();
    CFakePainterWindow again;
    again.Open();
    EXPECT_TRUE(S::LoadProject(again, data).ok);
}

TEST_F(SePaStorage, NewerFolderIsNeverOverwritten)
{
    QDir().mkpath(folder);
    QFile ini(folder + QStringLiteral("/SelectivePainter.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The major version alone makes the folder a newer one; no mask file is needed for that.
    ini.write("[General]\nVersionMajor=2\nVersionMinor=0\n");
    ini.close();
    const auto before = Snapshot(folder);
    PaintMask3();
    const S::SOutcome outcome = S::SaveProject(w, data);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.file, folder + QStringLiteral("/SelectivePainter.ini"));
    // The refusal must come before anything is written, although there is a painted mask to save.
    EXPECT_EQ(Snapshot(folder), before);
}

bool FailEveryWrite(Helper::EBufferFileStep step, const QString &)
{
    // Fails only the writing step, for whichever file it is asked about; the other steps go on as
    // usual.
    return step == Helper::EBufferFileStep::eWRITE;
}

TEST_F(SePaStorage, FailedWritesChangeNothingOnDiskAndNameTheFile)
{
    CCompressionMode raw(0);
    PaintMask3();
    ASSERT_TRUE(S::SaveProject(w, data).ok);
    // A file the painter does not know: it is part of the snapshot, so neither a failed nor a
    // successful save may remove it.
    QFile foreign(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("the user's own file");
    foreign.close();
    const auto before = Snapshot(folder);

    // Something else to write: another mask painted.
    w.m_Masks.OnSelectMask(StandardMask(8));
    std::fill(w.m_Masks.AccessSelectedMask().Data(), w.m_Masks.AccessSelectedMask().Data() + 1000, uint16_t{99});
    w.m_Masks.AccessSelectedMask().Param().bOccupied = true;
    {
        const Helper::BufferFileFault previous = Helper::SetBufferFileFault(FailEveryWrite);
        const S::SOutcome outcome = S::SaveProject(w, data);
        // Put back right after the save, before the checks, so that the failure cannot reach the
        // saves that follow.
        Helper::SetBufferFileFault(previous);
        EXPECT_FALSE(outcome.ok);
        // Two masks are to be written and either may come first, so both names are accepted.
        EXPECT_TRUE(outcome.file.endsWith(QStringLiteral("Mask03.dat")) ||
                    outcome.file.endsWith(QStringLiteral("Mask08.dat")))
            << outcome.file.toStdString();
        EXPECT_EQ(Snapshot(folder), before);
    }
    {
        // This failure is limited to names ending in .ini and lasts as long as the object lives.
        // The mask files can be written, yet none of them may appear in the folder when the
        // settings file fails.
        const auto full = CStagedFileFault::DiskFull(0, QStringLiteral(".ini"));
        const S::SOutcome outcome = S::SaveProject(w, data);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.file, folder + QStringLiteral("/SelectivePainter.ini"));
        EXPECT_EQ(Snapshot(folder), before);
    }
    // The snapshots list no folders, so the one used while saving is checked separately after both
    // failures.
    EXPECT_FALSE(QDir(folder + QStringLiteral("/.saving")).exists());
    // A save that succeeds replaces only the painter's own files.
    ASSERT_TRUE(S::SaveProject(w, data).ok);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/StandardMask08.dat")));
}

} // namespace
