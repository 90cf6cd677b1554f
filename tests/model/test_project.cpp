// Project participants, the series' keys and side files, and the single
// buffer files of the series jobs.

#include "helper/helper_buffers.h"
#include "engine/core/MP_calc_compress.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/alignmentthreads.h"
#include "model/exposureseries.h"
#include "model/project/project.h"
#include "model/serieshost.h"
#include "tests/model/modeltestsupport.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/filebytes.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// --- participants ------------------------------------------------------------

class CCountingParticipant : public IProject
{
public:
    // The log behind order is borrowed, not owned, so it must outlive the participant. The
    // participate flag goes to the base class; with false the object gets no slot in the table.
    explicit CCountingParticipant(std::vector<int> *order, int id, bool participate = true)
        : IProject(participate), m_pOrder(order), m_iId(id)
    {
    }
    bool SaveProject(CIniFile &, const QString &) const override
    {
        ++m_iSaves;
        // The flags are sampled during the call, because IProject::Save has cleared s_bSaving
        // again by the time a test could look at it.
        m_bSawSaving = IProject::s_bSaving && !IProject::s_bLoading;
        m_pOrder->push_back(m_iId);
        // The id is logged before the result is returned, so a participant that fails still shows
        // up in the order.
        return !m_bFail;
    }
    void LoadProject(const CIniFile &, const QString &) override
    {
        ++m_iLoads;
        m_bSawLoading = IProject::s_bLoading && !IProject::s_bSaving;
        m_pOrder->push_back(m_iId);
    }

    // Shared by the participants of one test. The sequence of ids in it is the order in which they
    // were called.
    std::vector<int> *m_pOrder;
    int m_iId;
    bool m_bFail = false;
    // Mutable because SaveProject is const and still has to count its calls.
    mutable int m_iSaves = 0;
    int m_iLoads = 0;
    mutable bool m_bSawSaving = false;
    bool m_bSawLoading = false;
};

// Returns the index in the participant table, or -1 for an object that is not registered. The
// search compares addresses only and never dereferences the argument; nullptr would find the first
// free slot.
int SlotOf(const IProject *participant)
{
    for (int i = 0; i < IProject::kSlots; ++i) {
        if (IProject::s_ppPtr[i] == participant)
            return i;
    }
    return -1;
}

// --- settings scopes ---------------------------------------------------------

class CCompressionScope
{
public:
    // The initialiser reads the old mode before the body sets the new one. The mode is global to
    // the engine, so without the restore in the destructor it would leak into later tests.
    explicit CCompressionScope(bool on) : m_saved(MP_UI_GetBufferCompressionMode())
    {
        MP_UI_SetBufferCompressionMode(on ? 1 : 0);
    }
    ~CCompressionScope() { MP_UI_SetBufferCompressionMode(m_saved); }

private:
    int m_saved;
};

// Swaps the global series settings for the life of the object. The whole struct is kept by value,
// so callers take a copy of the current settings, change one field and pass it in.
class CSeriesSettingsScope
{
public:
    explicit CSeriesSettingsScope(const SSeriesSettings &settings) : m_saved(SeriesSettings())
    {
        SetSeriesSettings(settings);
    }
    ~CSeriesSettingsScope() { SetSeriesSettings(m_saved); }

private:
    SSeriesSettings m_saved;
};

// Puts the engine's factor back at the end even when the test sets it again in between, as the
// scaling factor test does on each round.
class CScalingFactorScope
{
public:
    explicit CScalingFactorScope(float factor) : m_saved(MP_UI_GetPreviewScalingFactor())
    {
        MP_UI_SetPreviewScalingFactor(factor);
    }
    ~CScalingFactorScope() { MP_UI_SetPreviewScalingFactor(m_saved); }

private:
    float m_saved;
};

class CFaultScope
{
public:
    // SetBufferFileFault hands back the fault that was installed before, so saving the old one and
    // installing the new one is a single step and scopes can nest.
    explicit CFaultScope(Helper::BufferFileFault fault) : m_previous(Helper::SetBufferFileFault(fault)) {}
    ~CFaultScope() { Helper::SetBufferFileFault(m_previous); }

private:
    Helper::BufferFileFault m_previous;
};

// --- series fixtures ---------------------------------------------------------

// An exposure of width x height with a deterministic picture and manual map.
CExposure *MakeExposure(int width, int height, unsigned seed)
{
    // The caller owns the returned exposure: it goes into a series or into a unique_ptr. EXPECT is
    // used because ASSERT needs a function returning void.
    CExposure *e = seriesfixtures::MakeSizedExposure(width, height);
    EXPECT_NE(e, nullptr);
    if (!e)
        return nullptr;
    const size_t pixels = static_cast<size_t>(width) * height;
    // Unsigned arithmetic wraps, which makes the sequence the same on each run. The + 1 keeps seed
    // 0 from starting at state 0.
    unsigned state = seed * 2654435761u + 1u;
    // i / 3 is the pixel, so the three channels of a pixel share the same ramp value and differ
    // only in the noise. The top five bits of the state give noise from 0 to 31. At width 600 the
    // largest value is 599 * 40 + 31 = 23991; at width 4000 the ramp passes 65535 from about
    // column 1638 on, and the cast keeps the low 16 bits.
    for (size_t i = 0; i < pixels * 3; ++i) {
        state = state * 1664525u + 1013904223u;
        // Smooth ramps with some noise, as a photograph has.
        e->m_pusBuffer[i] = static_cast<uint16_t>(((i / 3) % static_cast<size_t>(width)) * 40 + (state >> 27));
    }
    // The weights run from -2000 (i = 0) to 2000 (i = 4000) and start over at i = 4001. They do
    // not depend on the seed, so two exposures of one size have equal maps unless a test changes
    // one.
    for (size_t i = 0; i < pixels; ++i)
        e->m_pusMWeight[i] = static_cast<int16_t>(static_cast<int>(i % 4001) - 2000);
    // The seed in the name tells the tests which of two series a project holds. The path is
    // absolute because a relative one would be refused on loading, while a path that names nothing
    // is accepted.
    e->m_sFileName = QStringLiteral("IMG_%1.tif").arg(seed);
    e->m_sFilePath = QStringLiteral("/nowhere/IMG_%1.tif").arg(seed);
    e->m_bMaster = true;
    e->m_fGlobalWeight = 0.75f;
    e->m_fExposureValue = 0.4f;
    e->m_fAvgLuminance = 0.3125f;
    return e;
}

// A series with one exposure, which is also its master; m_pMaster points at the entry of
// m_vecExposures. The series is built with false, so it takes no slot and IProject::Save and Load
// do not reach it.
std::unique_ptr<CExposureSeries> MakeSeries(int width, int height, unsigned seed = 1)
{
    auto series = std::make_unique<CExposureSeries>(false);
    CExposure *e = MakeExposure(width, height, seed);
    series->m_vecExposures.append(e);
    series->m_pMaster = e;
    // The series carries its own copy of the sizes, and these are what the ExposureSeries keys are
    // checked against after a save.
    series->m_iWidth = e->m_iWidth;
    series->m_iHeight = e->m_iHeight;
    series->m_iPreviewWidth = e->m_iPreviewWidth;
    series->m_iPreviewHeight = e->m_iPreviewHeight;
    return series;
}

// One project on disk: the key file and, in a folder beside it, the side files of exposure 0. The
// temporary directory goes away with this object, so it has to live until the last load of a test.
struct SProjectFiles
{
    QTemporaryDir dir;
    QString ini() const { return dir.filePath(QStringLiteral("project.ini")); }
    QString folder() const { return dir.filePath(QStringLiteral("data")); }
    QString picture() const { return folder() + QStringLiteral("/CMap0000.dat"); }
    QString map() const { return folder() + QStringLiteral("/MWMap0000.dat"); }
    // The data folder is created up front, since a buffer cannot be saved into a folder that is
    // missing.
    SProjectFiles() { QDir(dir.path()).mkpath(QStringLiteral("data")); }
};

// The result of Read is not checked, because the first save of a test runs before there is a
// project file.
CIniFile ReadProject(const SProjectFiles &files)
{
    CIniFile project;
    project.Read(files.ini());
    return project;
}

void WriteProject(const CIniFile &project, const SProjectFiles &files) { EXPECT_TRUE(project.Write(files.ini())); }

// As the project writer saves: the project file is replaced only when the
// participant succeeded.
bool Save(const CExposureSeries &series, const SProjectFiles &files)
{
    // Starting from the stored keys means that a second save meets those of the first, as when a
    // user saves over an existing project.
    CIniFile project = ReadProject(files);
    if (!series.SaveProject(project, files.folder()))
        return false;
    WriteProject(project, files);
    // True says that the series succeeded. A project file that could not be written shows as a
    // test failure raised in WriteProject, not in this result.
    return true;
}

// LoadProject reports nothing through a return value. Callers judge the outcome by the recorded
// messages and by what the new series holds.
std::unique_ptr<CExposureSeries> Load(const SProjectFiles &files)
{
    auto series = std::make_unique<CExposureSeries>(false);
    series->LoadProject(ReadProject(files), files.folder());
    return series;
}

// Returns void because ASSERT requires it; a failed ASSERT leaves only this helper, not the
// calling test. The QFile destructor closes the file, so the bytes are in place when the function
// returns.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// All four values must match in one and the same entry, and the text must match whole. In these
// tests category 9 goes with saving and 10 with loading, type 0 with success and type 2 with an
// error.
bool HasMessage(const CRecordingProgress &progress, unsigned int category, const QString &text, unsigned int type)
{
    for (const CRecordingProgress::SEntry &entry : progress.Entries()) {
        if (entry.kind == CRecordingProgress::eMessage && entry.category == category && entry.text == text &&
            entry.type == type)
            return true;
    }
    return false;
}

// The picture as the project gives it back: with compression on, the
// picture files carry the project's coding, which is lossy.
std::vector<uint16_t> PictureAfterProject(const CExposure &e)
{
    // Works on a copy, so the exposure keeps its uncoded picture.
    std::vector<uint16_t> picture(e.m_pusBuffer, e.m_pusBuffer + static_cast<size_t>(e.m_iWidth) * e.m_iHeight * 3);
    // The mode and the flags are read at the time of the call. To predict a file's content, this
    // must run under the settings the file was written with.
    if (MP_UI_GetBufferCompressionMode() != 0) {
        const int flags = SeriesSettings().bufferCodingFlags;
        // Coding is expected to answer with the flags it applied and undoing it with 0. A
        // different result means the picture below is not what a load would give.
        EXPECT_EQ(MP_UI_ConvertToCompress(picture.data(), e.m_iWidth, e.m_iHeight, flags), flags);
        EXPECT_EQ(MP_UI_ConvertFromCompress(picture.data(), e.m_iWidth, e.m_iHeight, flags), 0);
    }
    return picture;
}

// The texts are compared letter by letter with what the series reports, so a change of wording
// there has to be made here too.
const QString kNotLoaded = QStringLiteral("Projekt could not be loaded");
const QString kWriteError = QStringLiteral("Dateifehler: Eine Datei konnte nicht geschrieben werden");
} // namespace

// -----------------------------------------------------------------------------

TEST(ProjectParticipants, NinthIsLeftOutAndAFreedSlotIsTakenAgain)
{
    // The table is static and shared by the whole test program. The exact slot numbers checked
    // below hold only if it is empty at the start.
    for (IProject *slot : IProject::s_ppPtr)
        ASSERT_EQ(slot, nullptr) << "a participant of another test is still registered";

    std::vector<int> order;
    std::vector<std::unique_ptr<CCountingParticipant>> participants;
    // Nine objects compete for eight slots. Registration happens in the constructor, so the order
    // of creation decides who gets a slot.
    for (int i = 0; i < 9; ++i)
        participants.push_back(std::make_unique<CCountingParticipant>(&order, i));
    CCountingParticipant outsider(&order, 99, false);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(SlotOf(participants[i].get()), i);
    // The ninth is constructed without an error and simply stays unregistered, just like the
    // outsider that declined to take part.
    EXPECT_EQ(SlotOf(participants[8].get()), -1);
    EXPECT_EQ(SlotOf(&outsider), -1);

    QTemporaryDir dir;
    CIniFile project;
    EXPECT_TRUE(IProject::Save(project, dir.path()));
    EXPECT_FALSE(IProject::s_bSaving);
    // The calls follow the slot order. The ninth participant would show as an 8 at the end.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(participants[i]->m_iSaves, 1);
        EXPECT_TRUE(participants[i]->m_bSawSaving);
    }
    EXPECT_EQ(participants[8]->m_iSaves, 0);
    EXPECT_EQ(outsider.m_iSaves, 0);

    // Slot 3 frees up; the next participant takes it, not the ninth's place.
    participants[3].reset();
    EXPECT_EQ(IProject::s_ppPtr[3], nullptr);
    // The old object had to be destroyed first. A plain assignment would build the new participant
    // while slot 3 was still taken, find the table full and leave it without a slot.
    participants[3] = std::make_unique<CCountingParticipant>(&order, 30);
    EXPECT_EQ(SlotOf(participants[3].get()), 3);

    // The log still holds the ids of the save; without the clear the load order would be appended
    // to them.
    order.clear();
    IProject::Load(project, dir.path());
    EXPECT_FALSE(IProject::s_bLoading);
    // Id 30 appears in fourth place although it was created last: the slot decides, not the age of
    // the object.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 30, 4, 5, 6, 7}));
    EXPECT_TRUE(participants[3]->m_bSawLoading);
    EXPECT_EQ(participants[8]->m_iLoads, 0);

    // The destructors have to free the slots, or the check at the start of this test would fail
    // for whoever runs next in the same program.
    participants.clear();
    for (IProject *slot : IProject::s_ppPtr)
        EXPECT_EQ(slot, nullptr);
}

TEST(ProjectParticipants, SaveReportsAFailureAndCallsNoLaterParticipant)
{
    std::vector<int> order;
    CCountingParticipant first(&order, 0);
    CCountingParticipant failing(&order, 1);
    CCountingParticipant last(&order, 2);
    // The failure sits in the middle of three, so the test can tell the calls before it from those
    // after it.
    failing.m_bFail = true;

    CIniFile project;
    EXPECT_FALSE(IProject::Save(project, QStringLiteral("/tmp")));
    // The saving flag has to be cleared on the failure path as well; left set, the engine would
    // look as if a save were still running.
    EXPECT_FALSE(IProject::s_bSaving);
    // The failing participant logs itself before it returns false, so 1 is in the list and 2 is
    // not.
    EXPECT_EQ(order, (std::vector<int>{0, 1}));

    // The same three objects save again, which shows that one failure leaves nothing behind that
    // blocks a later save.
    failing.m_bFail = false;
    order.clear();
    EXPECT_TRUE(IProject::Save(project, QStringLiteral("/tmp")));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(ProjectParticipants, OnlyTheDocumentSeriesTakesPart)
{
    // Several series may exist at a time; only one built with true is written to and read from the
    // project by IProject.
    CExposureSeries own(false);
    EXPECT_EQ(SlotOf(&own), -1);
    {
        CExposureSeries document(true);
        // Any slot will do here. The inner block ends the document's life, so the loop below
        // checks that its destructor gave the slot back.
        EXPECT_GE(SlotOf(&document), 0);
    }
    for (IProject *slot : IProject::s_ppPtr)
        EXPECT_EQ(slot, nullptr);
}

// A 4000 x 3000 exposure through a project and back, once raw and once
// compressed (the project's coding of the picture is applied and undone).
class SeriesProjectRoundTrip : public ::testing::TestWithParam<bool>
{
};

TEST_P(SeriesProjectRoundTrip, KeysSideFilesAndBuffersComeBack)
{
    const bool compressed = GetParam();
    CCompressionScope compression(compressed);
    // A copy of the current settings with one field changed, so the rest of them stay as they are.
    // The flags are fixed because both the save and PictureAfterProject read them.
    SSeriesSettings seriesSettings = SeriesSettings();
    seriesSettings.bufferCodingFlags = 8;
    CSeriesSettingsScope coding(seriesSettings);
    // Created before the save and kept through the load, so it holds the messages of both; the
    // categories keep them apart.
    CRecordingProgress progress;

    auto series = MakeSeries(4000, 3000);
    CExposure *original = series->m_vecExposures.first();
    // Dark is set and Flat is not, so a load that mixed up the two keys would be noticed.
    original->m_bDark = true;
    const size_t pixels = 4000u * 3000u;
    // Two references are needed. expectedPicture has been through the project's coding and may
    // differ slightly when compression is on; picture is the untouched original, for checking that
    // the save did not code the live buffer in place.
    const std::vector<uint16_t> expectedPicture = PictureAfterProject(*original);
    const std::vector<uint16_t> picture(original->m_pusBuffer, original->m_pusBuffer + pixels * 3);

    SProjectFiles files;
    ASSERT_TRUE(Save(*series, files));
    // The save leaves the live picture as it was.
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), original->m_pusBuffer));
    EXPECT_TRUE(HasMessage(progress, 9, QStringLiteral("Projekt gespeichert"), 0));
    // One exposure gives exactly one progress message, numbered 1 of 1.
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral(" ... 1/1"), 0), 1);

    {
        const CIniFile keys = ReadProject(files);
        EXPECT_EQ(keys.Value(QStringLiteral("ExposureSeries/Size")).toInt(), 1);
        EXPECT_EQ(keys.Value(QStringLiteral("ExposureSeries/Width")).toInt(), 4000);
        EXPECT_EQ(keys.Value(QStringLiteral("ExposureSeries/Height")).toInt(), 3000);
        EXPECT_EQ(keys.Value(QStringLiteral("ExposureSeries/WidthPrev")).toInt(), series->m_iPreviewWidth);
        EXPECT_EQ(keys.Value(QStringLiteral("ExposureSeries/HeightPrev")).toInt(), series->m_iPreviewHeight);
        EXPECT_FLOAT_EQ(keys.Value(QStringLiteral("ExposureSeries/ScalingFactor")).toFloat(),
                        MP_UI_GetPreviewScalingFactor());
        // The number of keys per exposure is fixed by this check. Adding or dropping a key in the
        // saved form has to be matched here.
        EXPECT_EQ(keys.Keys().filter(QRegularExpression(QStringLiteral("^Exposure0000/"))).size(), 10);
        EXPECT_EQ(keys.Value(QStringLiteral("Exposure0000/FileName")).toString(), original->m_sFileName);
        EXPECT_EQ(keys.Value(QStringLiteral("Exposure0000/FilePath")).toString(), original->m_sFilePath);
        EXPECT_FLOAT_EQ(keys.Value(QStringLiteral("Exposure0000/GlobalWeight")).toFloat(), 0.75f);
    }

    const QByteArray pictureBytes = ReadBytes(files.picture());
    const QByteArray mapBytes = ReadBytes(files.map());
    // qUncompress returns an empty array for data it cannot unpack, so the size checks below also
    // catch a file that is not in the compressed form.
    const QByteArray pictureData = compressed ? qUncompress(pictureBytes) : pictureBytes;
    const QByteArray mapData = compressed ? qUncompress(mapBytes) : mapBytes;
    // 4000 * 3000 = 12,000,000 pixels. The picture takes three channels of two bytes, 72,000,000
    // bytes, and the map one value of two bytes, 24,000,000 bytes. The raw files have no header.
    EXPECT_EQ(pictureData.size(), 72000000);
    EXPECT_EQ(mapData.size(), 24000000);
    if (compressed) {
        EXPECT_LT(pictureBytes.size(), 72000000);
        EXPECT_LT(mapBytes.size(), 24000000);
    }

    auto loaded = Load(files);
    ASSERT_EQ(loaded->m_vecExposures.size(), 1);
    const CExposure *back = loaded->m_vecExposures.first();
    EXPECT_TRUE(HasMessage(progress, 10, QStringLiteral("Projekt geladen"), 0));
    EXPECT_FALSE(HasMessage(progress, 10, kNotLoaded, 2));
    // The master must be the newly loaded exposure itself, not merely one that carries the master
    // flag.
    EXPECT_EQ(loaded->m_pMaster, back);
    EXPECT_EQ(loaded->m_iWidth, 4000);
    EXPECT_EQ(loaded->m_iHeight, 3000);
    EXPECT_EQ(loaded->m_iPreviewWidth, series->m_iPreviewWidth);
    EXPECT_EQ(loaded->m_iPreviewHeight, series->m_iPreviewHeight);
    EXPECT_EQ(back->m_sFileName, original->m_sFileName);
    EXPECT_EQ(back->m_sFilePath, original->m_sFilePath);
    EXPECT_TRUE(back->m_bActive);
    EXPECT_TRUE(back->m_bMaster);
    EXPECT_TRUE(back->m_bDark);
    EXPECT_FALSE(back->m_bFlat);
    EXPECT_FALSE(back->m_bSynthetic);
    EXPECT_FLOAT_EQ(back->m_fGlobalWeight, 0.75f);
    EXPECT_FLOAT_EQ(back->m_fExposureValue, 0.4f);
    EXPECT_FLOAT_EQ(back->m_fAvgLuminance, 0.3125f);
    // The picture is compared with the coded reference, whereas the weight map below must match
    // the original bit for bit in both modes.
    EXPECT_TRUE(std::equal(expectedPicture.begin(), expectedPicture.end(), back->m_pusBuffer));
    EXPECT_EQ(std::memcmp(back->m_pusMWeight, original->m_pusMWeight, pixels * 2), 0);
}

// The generator turns the parameter into the suffix On or Off, since test names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SeriesProject, SeriesProjectRoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("On") : std::string("Off");
                         });

// Damaged projects: each is refused with one message and leaves the series
// empty, or (where the damage is harmless) loads.
TEST(SeriesProjectDamaged, RefusedWithAMessageOrRepaired)
{
    enum EEdit
    {
        eNone,
        eRemovePicture,
        eRemoveMap,
        eTruncatePicture,
        eGarbagePicture,
        eSetKey,
        eSavedUncompressed, // read back with compression on
        eSavedCompressed,   // read back with compression off
        eUnknownSaveMode,
        eNoMemory,
    };
    // key and value count only for eSetKey; the other edits work on the side files or on the
    // settings and leave key null.
    struct Case
    {
        const char *name;
        EEdit edit;
        const char *key;
        QVariant value;
        bool loads;
    };
    // Each row departs in one point from a project that was saved correctly, so a refusal can be
    // traced to that point. For the area row, width 600 with height 2,000,000 gives 1,200,000,000
    // pixels. The last three rows are the damage the series copes with.
    const Case cases[] = {
        {"missing picture", eRemovePicture, nullptr, {}, false},
        {"missing map", eRemoveMap, nullptr, {}, false},
        {"truncated picture", eTruncatePicture, nullptr, {}, false},
        {"picture of the right size but no stream", eGarbagePicture, nullptr, {}, false},
        // The picture file says which form it has: a project stays readable
        // after the compression option changed.
        {"written uncompressed, read with compression on", eSavedUncompressed, nullptr, {}, true},
        {"written compressed, read with compression off", eSavedCompressed, nullptr, {}, true},
        {"unknown save mode", eUnknownSaveMode, nullptr, {}, false},
        {"no memory for the picture", eNoMemory, nullptr, {}, false},
        {"width -1", eSetKey, "ExposureSeries/Width", -1, false},
        {"width 100000", eSetKey, "ExposureSeries/Width", 100000, false},
        {"width not a number", eSetKey, "ExposureSeries/Width", QStringLiteral("wide"), false},
        {"height 0", eSetKey, "ExposureSeries/Height", 0, false},
        {"area beyond the limit", eSetKey, "ExposureSeries/Height", 2000000, false},
        {"preview height 0", eSetKey, "ExposureSeries/HeightPrev", 0, false},
        {"inactive", eSetKey, "Exposure0000/Active", false, false},
        {"synthetic", eSetKey, "Exposure0000/Synthetic", true, false},
        {"global weight not a number", eSetKey, "Exposure0000/GlobalWeight", QStringLiteral("nan"), false},
        {"exposure value infinite", eSetKey, "Exposure0000/ExposureValue", QStringLiteral("inf"), false},
        {"relative image path", eSetKey, "Exposure0000/FilePath", QStringLiteral("photos/IMG_1.tif"), false},
        {"image path that names nothing now", eSetKey, "Exposure0000/FilePath", QStringLiteral("/nowhere/x.tif"), true},
        {"scaling factor not a number", eSetKey, "ExposureSeries/ScalingFactor", QStringLiteral("nan"), true},
        {"preview size off the rule", eSetKey, "ExposureSeries/WidthPrev", 77, true},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compression is on for the save in all rows but one. The opposite mode, where a row needs
        // it, is switched on only after the save.
        CCompressionScope compression(c.edit != eSavedUncompressed);
        SProjectFiles files;
        auto series = MakeSeries(600, 500);
        ASSERT_TRUE(Save(*series, files));
        // What the file holds, in the mode it was written in.
        const std::vector<uint16_t> expected = PictureAfterProject(*series->m_vecExposures.first());

        // From here on the settings may change. The project is already saved and the expected
        // picture already computed, so both belong to the old settings.
        SSeriesSettings seriesSettings = SeriesSettings();
        // The files themselves are sound in this row. What the load is expected to refuse is the
        // coding flag in force while it reads.
        if (c.edit == eUnknownSaveMode)
            seriesSettings.bufferCodingFlags = 16;
        CSeriesSettingsScope coding(seriesSettings);
        // Held outside the switch so that the other mode lasts until the load. It is declared
        // after compression and is therefore destroyed first, which brings the modes back in the
        // right order.
        std::unique_ptr<CCompressionScope> otherMode;
        switch (c.edit) {
        case eRemovePicture:
            ASSERT_TRUE(QFile::remove(files.picture()));
            break;
        case eRemoveMap:
            ASSERT_TRUE(QFile::remove(files.map()));
            break;
        case eTruncatePicture:
            // The length prefix survives the cut and still declares the full size, but half of the
            // data is gone.
            ASSERT_TRUE(QFile::resize(files.picture(), QFileInfo(files.picture()).size() / 2));
            break;
        case eGarbagePicture: {
            // The length prefix is right, the stream is not.
            QByteArray bytes = ReadBytes(files.picture());
            // The four bytes in front are the length that qCompress writes. The file keeps its
            // size and its declared length, so only unpacking can show that the content is wrong.
            std::fill(bytes.begin() + 4, bytes.end(), char(0x5a));
            WriteAll(files.picture(), bytes);
            break;
        }
        // The changed key goes through the project file and is read back from it, so the load sees
        // the value in the form a stored project would have.
        case eSetKey: {
            CIniFile project = ReadProject(files);
            project.SetValue(QString::fromLatin1(c.key), c.value);
            WriteProject(project, files);
            break;
        }
        case eSavedUncompressed:
        case eSavedCompressed:
            // True for the project written uncompressed, false for the one written compressed: in
            // both rows the reading mode is the opposite of the writing mode.
            otherMode = std::make_unique<CCompressionScope>(c.edit == eSavedUncompressed);
            break;
        default:
            break;
        }

        CRecordingProgress progress;
        // 600 * 500 * 6 = 1,800,000 bytes is the size of the picture. Requests that large or
        // larger are refused, while smaller ones, such as the map's 600,000 bytes, still succeed.
        if (c.edit == eNoMemory)
            MP_SetAllocationRefusal([](size_t bytes) { return bytes >= 600u * 500u * 6u; });
        auto loaded = Load(files);
        // The refusal is global. It is lifted right after the load and before the checks, since a
        // failed ASSERT would leave the test and keep it in force.
        MP_SetAllocationRefusal(nullptr);
        if (c.loads) {
            ASSERT_EQ(loaded->m_vecExposures.size(), 1);
            EXPECT_TRUE(HasMessage(progress, 10, QStringLiteral("Projekt geladen"), 0));
            // In the row that stores a preview width of 77 this shows that the size is worked out
            // again and not taken from the key.
            EXPECT_EQ(loaded->m_iPreviewWidth, series->m_iPreviewWidth);
            EXPECT_EQ(loaded->m_iPreviewHeight, series->m_iPreviewHeight);
            // For the row with the factor "nan": the project loads, but the value must not reach
            // the engine.
            EXPECT_TRUE(std::isfinite(MP_UI_GetPreviewScalingFactor()));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), loaded->m_vecExposures.first()->m_pusBuffer));
            EXPECT_EQ(std::memcmp(loaded->m_vecExposures.first()->m_pusMWeight,
                                  series->m_vecExposures.first()->m_pusMWeight, 600u * 500u * 2u),
                      0);
        } else {
            // A refusal must leave the series as a new one would be, with no exposure, no master
            // and no size, whichever step of the load found the damage.
            EXPECT_TRUE(HasMessage(progress, 10, kNotLoaded, 2));
            EXPECT_FALSE(HasMessage(progress, 10, QStringLiteral("Projekt geladen"), 0));
            EXPECT_TRUE(loaded->m_vecExposures.isEmpty());
            EXPECT_EQ(loaded->m_pMaster, nullptr);
            EXPECT_EQ(loaded->m_iWidth, 0);
            EXPECT_EQ(loaded->m_iHeight, 0);
        }
    }
}

TEST(SeriesProjectSave, FailedWriteKeepsTheOldFilesAndReports)
{
    struct Case
    {
        const char *name;
        // Asked with the step and the path; returning true makes that step fail for that file.
        Helper::BufferFileFault fault;
    };
    const Case cases[] = {
        {"picture write", [](Helper::EBufferFileStep step, const QString &path) {
             // Matching the end of the path is enough to tell the files apart: MWMap0000.dat ends
             // in WMap0000.dat, not in CMap0000.dat.
             return step == Helper::EBufferFileStep::eWRITE && path.endsWith(QLatin1String("CMap0000.dat"));
         }},
        {"map write", [](Helper::EBufferFileStep step, const QString &path) {
             return step == Helper::EBufferFileStep::eWRITE && path.endsWith(QLatin1String("MWMap0000.dat"));
         }},
        {"map commit", [](Helper::EBufferFileStep step, const QString &path) {
             // The new map data has already been written when this failure comes. The old picture
             // and the old map must both still be in place, so one file may not be replaced
             // without the other.
             return step == Helper::EBufferFileStep::eCOMMIT && path.endsWith(QLatin1String("MWMap0000.dat"));
         }},
    };
    for (const bool compressed : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", raw"));
            CCompressionScope compression(compressed);
            SProjectFiles files;
            auto first = MakeSeries(600, 500, 1);
            ASSERT_TRUE(Save(*first, files));
            const QByteArray oldPicture = ReadBytes(files.picture());
            const QByteArray oldMap = ReadBytes(files.map());
            // Guards the comparison further down: two empty arrays would be equal and prove
            // nothing.
            ASSERT_FALSE(oldPicture.isEmpty());

            auto second = MakeSeries(600, 500, 2);
            // MakeExposure gives both series the same weights. Without this fill the new map would
            // equal the old one, and an overwritten map file would go unnoticed.
            std::fill_n(second->m_vecExposures.first()->m_pusMWeight, 600 * 500, int16_t(7));
            CRecordingProgress progress;
            // SaveProject is called directly instead of through Save, because the keys in this
            // object are checked after the failure.
            CIniFile project = ReadProject(files);
            {
                // The fault covers the save alone; the block ends before the files are read back.
                CFaultScope fault(c.fault);
                EXPECT_FALSE(second->SaveProject(project, files.folder()));
            }
            EXPECT_TRUE(HasMessage(progress, 9, kWriteError, 2));
            EXPECT_FALSE(HasMessage(progress, 9, QStringLiteral("Projekt gespeichert"), 0));
            EXPECT_EQ(ReadBytes(files.picture()), oldPicture);
            EXPECT_EQ(ReadBytes(files.map()), oldMap);
            // Nothing of the failed save is left behind.
            EXPECT_EQ(QDir(files.folder()).entryList(QDir::Files).size(), 2)
                << QDir(files.folder()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
            // The keys stay those of the files that are there.
            EXPECT_EQ(project.Value(QStringLiteral("Exposure0000/FileName")).toString(), QStringLiteral("IMG_1.tif"));
        }
    }
}

TEST(SeriesProjectSave, EmptySeriesWritesSizeZeroAndItsProjectLoadsEmpty)
{
    SProjectFiles files;
    // Saves a full project first, so that the empty save below has old side files to remove.
    ASSERT_TRUE(Save(*MakeSeries(600, 500), files));
    ASSERT_TRUE(QFileInfo::exists(files.picture()));

    CRecordingProgress progress;
    CExposureSeries empty(false);
    ASSERT_TRUE(Save(empty, files));
    EXPECT_TRUE(HasMessage(progress, 9, QStringLiteral("Projekt gespeichert"), 0));
    EXPECT_FALSE(QFileInfo::exists(files.picture()));
    EXPECT_FALSE(QFileInfo::exists(files.map()));
    {
        const CIniFile keys = ReadProject(files);
        EXPECT_EQ(keys.Value(QStringLiteral("ExposureSeries/Size")).toInt(), 0);
        // The factor belongs to the engine and not to an exposure, so it is stored even when there
        // is none.
        EXPECT_TRUE(keys.Contains(QStringLiteral("ExposureSeries/ScalingFactor")));
    }

    auto loaded = Load(files);
    EXPECT_TRUE(loaded->m_vecExposures.isEmpty());
    // Loading an empty project still reports the full run of messages, so a user sees the same
    // steps as with pictures.
    const std::pair<const char *, unsigned int> expected[] = {
        {"Bitte Geduld", 1}, {"Erzeuge Previewbilder", 0}, {"Erzeuge synthetische Bilder", 0}, {"Projekt geladen", 0}};
    for (const auto &[text, type] : expected)
        EXPECT_TRUE(HasMessage(progress, 10, QString::fromUtf8(text), type)) << text;
    EXPECT_FALSE(HasMessage(progress, 10, kNotLoaded, 2));
}

TEST(SeriesProjectSave, SyntheticFirstExposureWritesOnlyItsMap)
{
    SProjectFiles files;
    // The first save leaves a picture file that the synthetic exposure does not need. The save
    // that follows has to delete it, not just skip writing it.
    ASSERT_TRUE(Save(*MakeSeries(600, 500), files));
    ASSERT_TRUE(QFileInfo::exists(files.picture()));

    auto series = MakeSeries(600, 500, 3);
    series->m_vecExposures.first()->m_bSynthetic = true;
    CRecordingProgress progress;
    ASSERT_TRUE(Save(*series, files));
    EXPECT_TRUE(HasMessage(progress, 9, QStringLiteral("Projekt gespeichert"), 0));
    EXPECT_FALSE(QFileInfo::exists(files.picture()));
    EXPECT_GT(QFileInfo(files.map()).size(), 0);
}

TEST(SeriesProjectLoad, MissingDarkAndFlatKeysReadFalse)
{
    SProjectFiles files;
    auto series = MakeSeries(600, 500);
    // Both flags are true in the saved project, so a false after loading can come only from the
    // missing key.
    series->m_vecExposures.first()->m_bDark = true;
    series->m_vecExposures.first()->m_bFlat = true;
    ASSERT_TRUE(Save(*series, files));
    {
        const CIniFile saved = ReadProject(files);
        // A new set of keys is built without the two, which leaves a project as it would look if
        // they had never been written.
        CIniFile project;
        for (const QString &key : saved.Keys()) {
            if (!key.endsWith(QLatin1String("/Dark")) && !key.endsWith(QLatin1String("/Flat")))
                project.SetValue(key, saved.Value(key));
        }
        WriteProject(project, files);
    }
    CRecordingProgress progress;
    auto loaded = Load(files);
    ASSERT_EQ(loaded->m_vecExposures.size(), 1);
    EXPECT_FALSE(loaded->m_vecExposures.first()->m_bDark);
    EXPECT_FALSE(loaded->m_vecExposures.first()->m_bFlat);
    // The missing keys count as false without an error message.
    EXPECT_TRUE(progress.Messages(2).empty());
    // The picture's preview was rebuilt from the loaded picture.
    const CExposure *e = loaded->m_vecExposures.first();
    const size_t preview = static_cast<size_t>(e->m_iPreviewWidth) * e->m_iPreviewHeight * 3;
    // One value other than zero is enough, since the generated picture holds mostly nonzero values
    // and its preview cannot be black throughout.
    EXPECT_TRUE(std::any_of(e->m_pusPreviewBuffer, e->m_pusPreviewBuffer + preview, [](uint16_t v) { return v != 0; }));
}

// --- single buffer files -----------------------------------------------------

TEST(SeriesProjectDataBuffer, SaveReplacesAndRefusesAMissingFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("buffer.dat"));
    const QByteArray first(1000, 'a');
    const QByteArray second(10, 'b');
    // The long buffer is followed by the short one. If the file were overwritten without being
    // cut, 990 bytes of 'a' would remain after the ten of 'b'.
    for (const bool compressed : {false, true}) {
        CCompressionScope compression(compressed);
        // The return value is true on failure, so EXPECT_FALSE stands for success here.
        // LoadDataBuffer follows the same convention.
        EXPECT_FALSE(CExposureSeries::SaveDataBuffer(first.constData(), 1000, path));
        EXPECT_FALSE(CExposureSeries::SaveDataBuffer(second.constData(), 10, path));
        const QByteArray stored = ReadBytes(path);
        EXPECT_EQ(compressed ? qUncompress(stored) : stored, second);
        EXPECT_TRUE(CExposureSeries::SaveDataBuffer(first.constData(), 1000,
                                                    dir.filePath(QStringLiteral("missing/buffer.dat"))));
    }
}

TEST(SeriesProjectDataBuffer, LoadRecognisesTheFormAndRefusesTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("buffer.dat"));
    QByteArray data(4096, Qt::Uninitialized);
    // i * 7 alone repeats its low byte every 256 bytes. Adding i / 256 shifts each block by one:
    // byte 0 is 0, byte 256 is 1793, which is stored as 1. Data read from a wrong block would
    // therefore differ.
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 256);
    const QByteArray packed = qCompress(data, 1);

    struct Case
    {
        const char *name;
        QByteArray file; // empty: no file
        bool loads;
    };
    QByteArray wrongLength = packed;
    // The prefix of qCompress is the length in four bytes, highest first. 4096 is 00 00 10 00, so
    // raising the last byte makes it declare 4097.
    wrongLength[3] = static_cast<char>(wrongLength[3] + 1);
    QByteArray trailing = packed + QByteArray("x");
    // A raw file is taken only when it is exactly as long as the buffer, and a compressed one only
    // when it declares and yields that length and ends with its stream.
    const Case cases[] = {
        {"raw", data, true},
        {"compressed", packed, true},
        {"missing", QByteArray(), false},
        {"short raw", data.left(4000), false},
        {"long raw", data + data, false},
        {"truncated stream", packed.left(packed.size() - 8), false},
        {"declared length differs", wrongLength, false},
        {"bytes after the stream", trailing, false},
        {"compressed of more data", qCompress(data + data, 1), false},
    };
    // The expected results are the same in both modes, because the form is recognised from the
    // file and not from the setting.
    for (const bool compressed : {false, true}) {
        CCompressionScope compression(compressed);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", mode on" : ", mode off"));
            // Clears what the previous case left, so that the "missing" row really has no file.
            QFile::remove(path);
            if (!c.file.isEmpty())
                WriteAll(path, c.file);
            // 64 bytes more than the load is told about. They keep their filler unless something
            // is written past the end.
            std::vector<char> target(4096 + 64, char(0x11));
            const bool failed = CExposureSeries::LoadDataBuffer(target.data(), 4096, path);
            EXPECT_EQ(failed, !c.loads);
            // On failure the whole target must still hold the filler: the data may reach the
            // caller's buffer only after the file has been accepted.
            if (c.loads)
                EXPECT_EQ(std::memcmp(target.data(), data.constData(), 4096), 0);
            else
                EXPECT_TRUE(std::all_of(target.begin(), target.begin() + 4096, [](char v) { return v == 0x11; }));
            // Never anything beyond the length.
            EXPECT_TRUE(std::all_of(target.begin() + 4096, target.end(), [](char v) { return v == 0x11; }));
        }
    }
}

TEST(SeriesProjectJobs, BufferKindsWriteAndReadAndReportFailures)
{
    QTemporaryDir dir;
    // 64 * 32 pixels of 4 bytes are 8192 bytes, the product of the three numbers that fill gives
    // the job.
    std::vector<unsigned char> source(64 * 32 * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 13);
    std::vector<unsigned char> target(source.size(), 0);

    // The job gets only a pointer to the buffer, so source, target and untouched have to stay
    // alive until Process is done.
    auto fill = [&](CAlignmentThread *job, unsigned char *buffer, const QString &name) {
        job->m_pBuffer = buffer;
        job->m_iWidth = 64;
        job->m_iHeight = 32;
        job->m_iBytesPerPixel = 4;
        job->m_strPath = dir.filePath(name);
    };
    {
        CAlignmentScheduler scheduler;
        fill(scheduler.Enqueue(eSAVE_BUFFER), source.data(), QStringLiteral("good.dat"));
        fill(scheduler.Enqueue(eSAVE_BUFFER), source.data(), QStringLiteral("missing/bad.dat"));
        scheduler.Process();
        // The jobs stay in m_vecThreads, in the order they were queued, after Process, so their
        // results can still be read. The failing neighbour must not affect the good job.
        EXPECT_EQ(scheduler.m_vecThreads[0]->m_iResult, 0);
        EXPECT_NE(scheduler.m_vecThreads[1]->m_iResult, 0);
    }
    {
        CAlignmentScheduler scheduler;
        fill(scheduler.Enqueue(eLOAD_BUFFER), target.data(), QStringLiteral("good.dat"));
        scheduler.Process();
        EXPECT_EQ(scheduler.m_vecThreads[0]->m_iResult, 0);
        EXPECT_EQ(target, source);
    }
    {
        // The filler shows that a failed load leaves the buffer as it was.
        std::vector<unsigned char> untouched(source.size(), 0x33);
        CAlignmentScheduler scheduler;
        fill(scheduler.Enqueue(eLOAD_BUFFER), untouched.data(), QStringLiteral("missing/bad.dat"));
        scheduler.Process();
        EXPECT_NE(scheduler.m_vecThreads[0]->m_iResult, 0);
        EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](unsigned char v) { return v == 0x33; }));
    }
}

TEST(SeriesProjectJobs, ExposureKindsStoreAndRestoreSideFiles)
{
    // The map is unpacked with qUncompress below, which works only if it was written compressed.
    CCompressionScope compression(true);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("CMap0000.dat"));
    const QString map = dir.filePath(QStringLiteral("MWMap0000.dat"));
    // The unique_ptr owns the exposure; the jobs only borrow it, and it must outlive them.
    std::unique_ptr<CExposure> synthetic(MakeExposure(600, 500, 4));
    synthetic->m_bSynthetic = true;
    {
        CAlignmentScheduler scheduler;
        CAlignmentThread *job = scheduler.Enqueue(eSAVE_EXPOSURE);
        job->m_pExposure = synthetic.get();
        job->m_strFileName = picture;
        job->m_strFileName2 = map;
        scheduler.Process();
        // Having no picture to write is no failure for a synthetic exposure: the job succeeds with
        // the map alone, 600 * 500 * 2 = 600,000 bytes.
        EXPECT_EQ(job->m_iResult, 0);
    }
    EXPECT_FALSE(QFileInfo::exists(picture));
    EXPECT_EQ(qUncompress(ReadBytes(map)).size(), 600 * 500 * 2);

    // A failed write of either file gives a nonzero result.
    synthetic->m_bSynthetic = false;
    {
        CAlignmentScheduler scheduler;
        CAlignmentThread *job = scheduler.Enqueue(eSAVE_EXPOSURE);
        job->m_pExposure = synthetic.get();
        job->m_strFileName = dir.filePath(QStringLiteral("missing/CMap0000.dat"));
        job->m_strFileName2 = map;
        scheduler.Process();
        EXPECT_NE(job->m_iResult, 0);
    }

    // Reading: the map comes back; a missing picture is a failure.
    std::unique_ptr<CExposure> target(MakeExposure(600, 500, 5));
    // The seed does not change the weights, so target would already match. Zeroing them makes the
    // comparison at the end depend on the map having been read.
    std::fill_n(target->m_pusMWeight, 600 * 500, int16_t(0));
    {
        CAlignmentScheduler scheduler;
        CAlignmentThread *job = scheduler.Enqueue(eLOAD_EXPOSURE);
        job->m_pExposure = target.get();
        job->m_strFileName = picture;
        job->m_strFileName2 = map;
        scheduler.Process();
        EXPECT_NE(job->m_iResult, 0);
    }
    // The job fails because of the picture, yet the map has been read into the exposure. A caller
    // has to look at m_iResult and not at the buffers.
    EXPECT_EQ(std::memcmp(target->m_pusMWeight, synthetic->m_pusMWeight, 600u * 500u * 2u), 0);
}

// --- hostile and damaged projects --------------------------------------------

// A project file as another program could leave it: its series size is a
// QVariant list nested 25,000 levels deep, which QSettings decodes
// recursively until the stack is gone. The project reads as one without a
// size: an empty series, loaded.
TEST(SeriesProjectLoad, NestedVariantSizeIsNotDecoded)
{
    QByteArray file("[ExposureSeries]\nSize=@Variant(");
    // In the stream form QSettings reads (that of Qt 4.0): one level is
    // type 9 (a list) and one item, the innermost item type 2 (an int), 5.
    const char level[] = {0, 0, 0, 9, 0, 0, 0, 1};
    const char innermost[] = {0, 0, 0, 2, 0, 0, 0, 5};
    // 25,000 levels of 8 bytes are 200,000 bytes. The length is passed explicitly because the
    // bytes contain zeros, at which a plain string append would stop.
    for (int i = 0; i < 25000; ++i)
        file.append(level, sizeof level);
    file.append(innermost, sizeof innermost);
    // The rest of the section is in order, so the size is the only key that can be at fault.
    file.append(")\nWidth=64\nHeight=48\nWidthPrev=64\nHeightPrev=48\n");

    SProjectFiles files;
    // Writes valid side files first; only the key file is then replaced by the prepared one.
    ASSERT_TRUE(Save(*MakeSeries(64, 48), files));
    WriteAll(files.ini(), file);

    CRecordingProgress progress;
    // Built with true because the load goes through IProject::Load, which reaches registered
    // participants only.
    CExposureSeries document(true);
    CIniFile project;
    ASSERT_TRUE(project.Read(files.ini()));
    // The value is already dropped while the file is read, so nothing later can try to decode it.
    // The width shows that the keys after it are still read.
    EXPECT_FALSE(project.Contains(QStringLiteral("ExposureSeries/Size")));
    EXPECT_EQ(project.Value(QStringLiteral("ExposureSeries/Width")).toInt(), 64);
    IProject::Load(project, files.folder());
    EXPECT_TRUE(document.m_vecExposures.isEmpty());
    EXPECT_TRUE(HasMessage(progress, 10, QStringLiteral("Projekt geladen"), 0));
}

// A side file of the project that is a named pipe, a folder or missing
// refuses the project with a message that names the file and says what is
// wrong with it; the pipe is never opened (which would block the program).
TEST(SeriesProjectLoad, ASideFileThatIsNoRegularFileIsNamed)
{
    enum EPlace { ePipe, eFolder, eMissing };
    const struct
    {
        const char *name;
        bool picture; // else the weight map
        EPlace place;
        // The part of the message that follows the path of the side file.
        const char *says;
    } cases[] = {
        {"picture a named pipe", true, ePipe, " ist keine reguläre Datei."},
        {"weight map a named pipe", false, ePipe, " ist keine reguläre Datei."},
        {"picture a folder", true, eFolder, " ist keine reguläre Datei."},
        {"weight map missing", false, eMissing, " fehlt."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SProjectFiles files;
        ASSERT_TRUE(Save(*MakeSeries(64, 48), files));
        const QString side = c.picture ? files.picture() : files.map();
        // The name must be free first, since neither mkfifo nor mkpath can create its entry over
        // an existing file.
        ASSERT_TRUE(QFile::remove(side));
        if (c.place == ePipe) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(side).constData(), 0600), 0);
        } else if (c.place == eFolder) {
            ASSERT_TRUE(QDir().mkpath(side));
        }

        CRecordingProgress progress;
        auto loaded = Load(files);
        EXPECT_TRUE(loaded->m_vecExposures.isEmpty());
        EXPECT_TRUE(HasMessage(progress, 10, kNotLoaded, 2));
        EXPECT_TRUE(HasMessage(progress, 10, side + QString::fromUtf8(c.says), 2));
    }
}

// The image a project names is opened later (metadata, reload): only an
// absolute path is taken, and only one that names a regular file or nothing.
// A named pipe would block the program at the first read.
TEST(SeriesProjectLoad, ImagePathIsAbsoluteAndNamesNoSpecialFile)
{
    QTemporaryDir places;
    const QString pipe = places.filePath(QStringLiteral("IMG_1.tif"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The check has to follow the link: the link itself is no pipe, but opening it would open one.
    const QString linkToPipe = places.filePath(QStringLiteral("IMG_2.tif"));
    ASSERT_TRUE(QFile::link(pipe, linkToPipe));
    const QString folder = places.filePath(QStringLiteral("IMG_3.tif"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString regular = places.filePath(QStringLiteral("IMG_4.tif"));
    WriteAll(regular, QByteArray("not read"));

    const struct
    {
        const char *name;
        QString path;
        bool loads;
    } cases[] = {
        {"named pipe", pipe, false},
        {"link to a named pipe", linkToPipe, false},
        {"folder", folder, false},
        {"relative path", QStringLiteral("IMG_4.tif"), false},
        {"dot path", QStringLiteral("./IMG_4.tif"), false},
        {"regular file", regular, true},
        {"nothing there", places.filePath(QStringLiteral("moved.tif")), true},
        {"no path", QString(), true},
    };
    const QString current = QDir::currentPath();
    // With this directory current, IMG_4.tif and ./IMG_4.tif do name the regular file made above.
    // They can then be refused only for being relative. The old directory is put back at the end.
    ASSERT_TRUE(QDir::setCurrent(places.path()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SProjectFiles files;
        ASSERT_TRUE(Save(*MakeSeries(64, 48), files));
        CIniFile project = ReadProject(files);
        project.SetValue(QStringLiteral("Exposure0000/FilePath"), c.path);
        // An empty path stands for a project without the key. The keys are copied without it
        // instead of storing an empty value.
        if (c.path.isEmpty()) {
            CIniFile without;
            for (const QString &key : project.Keys()) {
                if (key != QLatin1String("Exposure0000/FilePath"))
                    without.SetValue(key, project.Value(key));
            }
            project = without;
        }

        CRecordingProgress progress;
        auto loaded = std::make_unique<CExposureSeries>(false);
        // Loads from the edited keys directly, without writing them to the project file first.
        loaded->LoadProject(project, files.folder());
        EXPECT_EQ(loaded->m_vecExposures.size(), c.loads ? 1 : 0);
        EXPECT_EQ(HasMessage(progress, 10, kNotLoaded, 2), !c.loads);
        if (c.loads) {
            EXPECT_EQ(loaded->m_vecExposures.first()->m_sFilePath, c.path);
        }
        // The refused relative paths are left out here: they give the general message, but this
        // text is about what the path names.
        if (c.path == pipe || c.path == linkToPipe || c.path == folder) {
            EXPECT_TRUE(HasMessage(progress, 10, c.path + QStringLiteral(" ist keine reguläre Datei."), 2));
        }
    }
    QDir::setCurrent(current);
}

TEST(SeriesProjectSave, ARelativeImagePathIsStoredAbsolute)
{
    auto series = MakeSeries(64, 48);
    series->m_vecExposures.first()->m_sFilePath = QStringLiteral("IMG_1.tif");
    SProjectFiles files;
    CIniFile project;
    ASSERT_TRUE(series->SaveProject(project, files.folder()));
    // The path is completed from the current directory at the time of the save. Stored as it was,
    // it would be refused on loading.
    EXPECT_EQ(project.Value(QStringLiteral("Exposure0000/FilePath")).toString(),
              QDir::current().absoluteFilePath(QStringLiteral("IMG_1.tif")));
    // Only the stored key is made absolute; the live exposure keeps the path it was given.
    EXPECT_EQ(series->m_vecExposures.first()->m_sFilePath, QStringLiteral("IMG_1.tif"));
}

// A series saved over a project on a full disk: nothing of the save reaches
// the project, which still opens as the picture it held.
TEST(SeriesProjectSave, AFullDiskLeavesTheOldProjectThatStillLoads)
{
    const struct
    {
        const char *name;
        bool compressed;
        qint64 bytesFree;
    } cases[] = {
        {"nothing free, raw", false, 0},
        {"nothing free, compressed", true, 0},
        // The new picture fits, its weight map does not.
        {"room for the picture only", false, 80 * 60 * 6 + 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CCompressionScope compression(c.compressed);
        SProjectFiles files;
        auto old = MakeSeries(64, 48, 1);
        ASSERT_TRUE(Save(*old, files));
        const QByteArray oldFile = ReadBytes(files.ini());
        const QByteArray oldPicture = ReadBytes(files.picture());
        const QByteArray oldMap = ReadBytes(files.map());

        // The save goes through IProject::Save, so the series must be registered. MakeSeries
        // builds unregistered ones, which is why the exposure is moved over from one.
        CExposureSeries document(true);
        auto newer = MakeSeries(80, 60, 2);
        document.m_vecExposures.append(newer->m_vecExposures.takeFirst());
        document.m_pMaster = document.m_vecExposures.first();
        // The exposure now belongs to document, so newer must not go on pointing at it as its
        // master.
        newer->m_pMaster = nullptr;
        document.m_iWidth = 80;
        document.m_iHeight = 60;
        document.m_iPreviewWidth = newer->m_iPreviewWidth;
        document.m_iPreviewHeight = newer->m_iPreviewHeight;

        CIniFile project = ReadProject(files);
        CRecordingProgress progress;
        {
            // The object keeps the disk full for as long as it lives and therefore needs a name;
            // an unnamed temporary would end before the save.
            const auto disk = CStagedFileFault::DiskFull(c.bytesFree);
            EXPECT_FALSE(IProject::Save(project, files.folder()));
            // Nor could the project file itself be replaced on that disk.
            EXPECT_FALSE(project.Write(files.ini()));
        }
        EXPECT_TRUE(HasMessage(progress, 9, kWriteError, 2));
        EXPECT_FALSE(HasMessage(progress, 9, QStringLiteral("Projekt gespeichert"), 0));
        // The keys in memory must still be those of the old 64 x 48 project, not a mixture with
        // the new series.
        EXPECT_EQ(project.Value(QStringLiteral("ExposureSeries/Width")).toInt(), 64);
        EXPECT_EQ(project.Value(QStringLiteral("ExposureSeries/Height")).toInt(), 48);
        EXPECT_EQ(project.Value(QStringLiteral("Exposure0000/FileName")).toString(), QStringLiteral("IMG_1.tif"));
        EXPECT_EQ(ReadBytes(files.ini()), oldFile);
        EXPECT_EQ(ReadBytes(files.picture()), oldPicture);
        EXPECT_EQ(ReadBytes(files.map()), oldMap);
        EXPECT_EQ(QDir(files.folder()).entryList(QDir::Files).size(), 2);

        auto loaded = Load(files);
        ASSERT_EQ(loaded->m_vecExposures.size(), 1);
        EXPECT_EQ(loaded->m_iWidth, 64);
        EXPECT_EQ(loaded->m_iHeight, 48);
        // The compression mode is still the one the old project was saved in, so the reference
        // matches its file.
        const std::vector<uint16_t> expected = PictureAfterProject(*old->m_vecExposures.first());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), loaded->m_vecExposures.first()->m_pusBuffer));

        // Even a writer that stored the keys the project holds now would
        // keep a project that opens as it was.
        WriteProject(project, files);
        // Keys and side files must agree: had the save put the new width in the keys, the old
        // picture file would no longer fit them.
        EXPECT_EQ(Load(files)->m_iWidth, 64);
    }
}

// The engine's preview scaling factor: a stored one is taken only when the
// engine can work with it, and a refused project leaves the engine's own.
TEST(SeriesProjectLoad, ScalingFactorIsTakenOnlyInRangeAndRestoredOnRefusal)
{
    CScalingFactorScope engine(0.7f);
    // A project without exposures loads with no side files, which leaves the factor as the only
    // thing that varies between the rounds.
    SProjectFiles empty;
    ASSERT_TRUE(Save(CExposureSeries(false), empty));
    const struct
    {
        const char *stored;
        float expected;
    } values[] = {
        {"nan", 0.7f}, {"inf", 0.7f}, {"-inf", 0.7f}, {"0", 0.7f},  {"-1", 0.7f},
        {"1.5", 0.7f}, {"wide", 0.7f}, {"0.5", 0.5f}, {"1", 1.0f},
    };
    for (const auto &v : values) {
        SCOPED_TRACE(v.stored);
        // An accepted value stays in the engine, so without this the 0.5 of one round would be the
        // starting value of the next.
        MP_UI_SetPreviewScalingFactor(0.7f);
        CIniFile project = ReadProject(empty);
        // Stored as text, so that "nan", "inf" and "wide" arrive as a damaged project file would
        // hold them. The rows refuse 0 and 1.5 and accept 0.5 and 1.
        project.SetValue(QStringLiteral("ExposureSeries/ScalingFactor"), QString::fromLatin1(v.stored));
        CRecordingProgress progress;
        CExposureSeries series(false);
        series.LoadProject(project, empty.folder());
        EXPECT_TRUE(HasMessage(progress, 10, QStringLiteral("Projekt geladen"), 0));
        EXPECT_FLOAT_EQ(MP_UI_GetPreviewScalingFactor(), v.expected);
    }

    // A picture larger than the preview limit: its preview scale differs
    // from the factor the engine holds.
    const int width = 1500;
    const int height = 1000;
    // The preview size counts in millions of pixels and has to be below 1.5 for this test.
    // Otherwise the picture would not be scaled down, and a factor changed during the load could
    // go unnoticed.
    ASSERT_GT(static_cast<float>(width) * height, MP_UI_GetPreviewSize() * 1000000.0f);
    const struct
    {
        const char *name;
        const char *key;
        QVariant value;
    } refusals[] = {
        {"missing picture", nullptr, {}},
        {"inactive", "Exposure0000/Active", false},
        {"relative image path", "Exposure0000/FilePath", QStringLiteral("IMG_1.tif")},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        SProjectFiles files;
        ASSERT_TRUE(Save(*MakeSeries(width, height), files));
        CIniFile project = ReadProject(files);
        // 0.25 is a value the engine would accept. If 0.7 is still there after the refusal, the
        // load has either not taken the stored factor or has put the old one back.
        project.SetValue(QStringLiteral("ExposureSeries/ScalingFactor"), 0.25f);
        if (r.key)
            project.SetValue(QString::fromLatin1(r.key), r.value);
        else
            ASSERT_TRUE(QFile::remove(files.picture()));

        MP_UI_SetPreviewScalingFactor(0.7f);
        CRecordingProgress progress;
        CExposureSeries series(false);
        series.LoadProject(project, files.folder());
        EXPECT_TRUE(HasMessage(progress, 10, kNotLoaded, 2));
        EXPECT_FLOAT_EQ(MP_UI_GetPreviewScalingFactor(), 0.7f);
    }
}
