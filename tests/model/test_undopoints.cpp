// Undo points on disk: names and sizes, the pictures of the timeline, a
// point's place emptied before it is written, the check before a point is
// restored, removing every undo folder, and the folder each instance owns.

#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/project/projectfile.h"
#include "model/project/undopoints.h"
#include "tests/model/imagefixtures.h"
#include "tests/model/modeltestsupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace UndoPoints;

// An undo point's project copy as the project saving writes it (no
// participant registered: the project's own keys only).
bool WriteUndoProject(const QString &root, int index)
{
    ProjectFile::SSaveRequest request;
    request.projectPath = ProjectPath(root, index);
    request.undoCopy = true;
    return ProjectFile::Save(request).Ok();
}
} // namespace

TEST(UndoPointNames, FoldersIconsAndLimits)
{
    EXPECT_EQ(ProjectPath(QStringLiteral("/u/"), 0), QStringLiteral("/u/temp0/undo.acutixProject"));
    EXPECT_EQ(PictureWriterPath(QStringLiteral("/u"), 12), QStringLiteral("/u/temp12/undo.pn8"));
    EXPECT_EQ(ThumbnailPath(QStringLiteral("/u/"), 3), QStringLiteral("/u/temp3/undo.dat"));
    EXPECT_EQ(DateTimePath(QStringLiteral("/u/"), 3), QStringLiteral("/u/temp3/datetime.ini"));

    const struct
    {
        const char *name;
        bool undo;
    } names[] = {{"temp0", true},   {"temp49999", true}, {"temp", false},       {"temp3x", false},
                 {"temp-1", false}, {"Temp3", false},    {"temperature", false}, {"temp 3", false}};
    for (const auto &name : names)
        EXPECT_EQ(IsUndoFolderName(QString::fromLatin1(name.name)), name.undo) << name.name;

    const struct
    {
        int level;
        const char *icon;
    } icons[] = {{-5, "UndoLaden"},  {-1, "UndoLaden"},   {0, "UndoLaden01"},   {1, "UndoLaden02"},
                 {8, "UndoLaden09"}, {9, "UndoLaden10"}, {10, "UndoLaden10p"}, {2000000000, "UndoLaden10p"}};
    for (const auto &icon : icons)
        EXPECT_EQ(IconName(icon.level), QString::fromLatin1(icon.icon)) << icon.level;

    const int amounts[][2] = {{-1, 1}, {0, 1}, {1, 5}, {2, 10}, {3, 20}, {4, 50}, {5, 134217727}, {9, 134217727}};
    for (const auto &amount : amounts)
        EXPECT_EQ(MaximumAmount(amount[0]), amount[1]) << amount[0];
}

TEST(UndoPointPictures, SizesFitAndNeverFallBelowTheThumbnail)
{
    EXPECT_EQ(TimelineImageSize(1920), QSize(640, 480));
    // A headless screen without a width still gives a usable picture.
    EXPECT_EQ(TimelineImageSize(0), QSize(160, 120));
    EXPECT_EQ(TimelineImageSize(300), QSize(160, 120));

    const struct
    {
        QSize picture, target, fitted;
    } fits[] = {
        {{6000, 4000}, {640, 480}, {640, 427}},
        {{300, 200}, {640, 480}, {300, 200}},
        {{640, 480}, {640, 480}, {640, 480}},
        {{0, 0}, {640, 480}, {}},
        {{300, 200}, {0, 0}, {}},
        {{20000, 1}, {160, 120}, {160, 1}},
    };
    for (const auto &fit : fits)
        EXPECT_EQ(FittedSize(fit.picture.width(), fit.picture.height(), fit.target.width(), fit.target.height()),
                  fit.fitted)
            << fit.picture.width() << "x" << fit.picture.height();
}

// A 300 x 200 result sits in the middle of the 640 x 480 picture between
// bars of the background colour; the thumbnail is 115,200 bytes of it.
TEST(UndoPointPictures, ResultCentredOnTheBackgroundAndThumbnailOfIt)
{
    const int width = 300, height = 200;
    std::vector<uint16_t> result(size_t(width) * height * 3);
    for (size_t i = 0; i < result.size(); i += 3) {
        result[i] = 60000;
        result[i + 1] = 1000;
        result[i + 2] = 30000;
    }
    std::vector<uint16_t> picture;
    ASSERT_TRUE(MakeTimelinePicture(result.data(), width, height, 640, 480, 0x102030, picture));
    ASSERT_EQ(picture.size(), size_t(640) * 480 * 3);
    const auto pixel = [&picture](int x, int y) {
        const size_t at = (size_t(y) * 640 + size_t(x)) * 3;
        return std::vector<uint16_t>(picture.begin() + long(at), picture.begin() + long(at) + 3);
    };
    const std::vector<uint16_t> bar = {0x10 * 256, 0x20 * 256, 0x30 * 256};
    const std::vector<uint16_t> inside = {60000, 1000, 30000};
    EXPECT_EQ(pixel(0, 0), bar);
    EXPECT_EQ(pixel(169, 240), bar);
    EXPECT_EQ(pixel(170, 140), inside);
    EXPECT_EQ(pixel(469, 339), inside);
    EXPECT_EQ(pixel(470, 240), bar);
    EXPECT_EQ(pixel(320, 340), bar);

    std::vector<uint16_t> thumbnail;
    ASSERT_TRUE(MakeThumbnail(picture, 640, 480, thumbnail));
    EXPECT_EQ(thumbnail.size() * 2, size_t(kThumbnailBytes));
    EXPECT_EQ(kThumbnailBytes, 115200);

    // No result (no document): no picture, and the blank thumbnail stands in.
    EXPECT_FALSE(MakeTimelinePicture(nullptr, 0, 0, 640, 480, 0x102030, picture));
    EXPECT_TRUE(picture.empty());
    const std::vector<uint16_t> blank = BlankThumbnail(0x102030);
    ASSERT_EQ(blank.size(), size_t(kThumbnailValues));
    EXPECT_EQ(std::vector<uint16_t>(blank.end() - 3, blank.end()), bar);
}

TEST(UndoPointFiles, ThumbnailAndDateRoundTripShortFileReadsAsZeros)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    std::vector<uint16_t> thumbnail(kThumbnailValues);
    for (size_t i = 0; i < thumbnail.size(); ++i)
        thumbnail[i] = uint16_t(i * 7);
    ASSERT_TRUE(QDir().mkpath(Folder(root, 0)));
    ASSERT_TRUE(WriteThumbnail(root, 0, thumbnail));
    EXPECT_EQ(QFileInfo(ThumbnailPath(root, 0)).size(), 115200);
    EXPECT_EQ(ReadThumbnail(root, 0), thumbnail);
    ASSERT_TRUE(WriteDateTime(root, 0, QStringLiteral("Fri Dec 18 2026 - 03:04:05")));
    EXPECT_EQ(ReadDateTime(root, 0), QStringLiteral("Fri Dec 18 2026 - 03:04:05"));

    // A thumbnail cut short by the disk is not committed; the old one stays.
    {
        const auto full = CStagedFileFault::DiskFull(1000);
        EXPECT_FALSE(WriteThumbnail(root, 0, std::vector<uint16_t>(kThumbnailValues, 1)));
    }
    EXPECT_EQ(ReadThumbnail(root, 0), thumbnail);

    // A short or missing file reads as zeros beyond its end, never as the
    // pixels of another entry.
    ASSERT_TRUE(WriteBytesMakingFolder(ThumbnailPath(root, 1), QByteArray(6, '\x7f')));
    const std::vector<uint16_t> shortOne = ReadThumbnail(root, 1);
    EXPECT_EQ(shortOne[0], 0x7f7f);
    EXPECT_EQ(shortOne[3], 0);
    EXPECT_EQ(ReadThumbnail(root, 2), std::vector<uint16_t>(kThumbnailValues, 0));
    EXPECT_TRUE(ReadDateTime(root, 2).isEmpty());
}

// A new point in the place of an old folder of that number inherits none of
// its files; a link there goes itself, never what it points to.
TEST(UndoPointFiles, PlaceEmptiedFirstSymlinkedTemp3RemovedAsALink)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("user"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(WriteBytesMakingFolder(outside + QStringLiteral("/photo.jpg"), "precious"));
    ASSERT_TRUE(WriteBytesMakingFolder(ThumbnailPath(root, 2), "old thumbnail"));
    ASSERT_TRUE(WriteBytesMakingFolder(Folder(root, 2) + QStringLiteral("/undo.acutixdata/stale.dat"), "stale"));
    ASSERT_TRUE(QFile::link(outside, Folder(root, 3)));

    EXPECT_TRUE(PrepareFolder(root, 2));
    EXPECT_FALSE(QFileInfo::exists(Folder(root, 2)));
    EXPECT_TRUE(PrepareFolder(root, 3));
    EXPECT_FALSE(QFileInfo(Folder(root, 3)).isSymLink());
    EXPECT_EQ(ReadBytes(outside + QStringLiteral("/photo.jpg")), QByteArray("precious"));
    EXPECT_TRUE(PrepareFolder(root, 4));
}

// The check before the open document is given up: a broken newest point
// (project file gone, data folder gone, a newer version) is refused.
TEST(UndoPointFiles, BrokenUndoProjectIsNotRestorable)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(WriteUndoProject(root, i));
    EXPECT_TRUE(IsRestorable(root, 0));

    ASSERT_TRUE(QFile::remove(ProjectPath(root, 1)));
    ASSERT_TRUE(QDir(ProjectFile::DataFolder(ProjectPath(root, 2))).removeRecursively());
    CIniFile newer;
    newer.SetValue(QStringLiteral("Version"), 301);
    ASSERT_TRUE(newer.Write(ProjectPath(root, 3)));
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(IsRestorable(root, i)) << i;
    EXPECT_FALSE(IsRestorable(root, 4));
    EXPECT_FALSE(IsRestorable(root, -1));
}

// Only "temp" + digits go, a link among them as a link; every other folder
// of the per-user folder stays.
TEST(UndoPointFiles, RemoveAllTakesOnlyUndoFolders)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("user/"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(WriteBytesMakingFolder(outside + QStringLiteral("/photo.jpg"), "precious"));
    for (const char *name : {"temp0", "temp1", "temp7", "temperature", "temp3x", "History"})
        ASSERT_TRUE(WriteBytesMakingFolder(root + QLatin1String(name) + QStringLiteral("/f"), "x"));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("temp3")));

    int reports = 0, lastCount = 0;
    EXPECT_EQ(RemoveAll(root,
                        [&](int done, int count) {
                            ++reports;
                            EXPECT_EQ(done, reports);
                            lastCount = count;
                        }),
              0);
    EXPECT_EQ(reports, 7);
    EXPECT_EQ(lastCount, 7);
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
              (QStringList{QStringLiteral("History"), QStringLiteral("temp3x"), QStringLiteral("temperature")}));
    EXPECT_EQ(ReadBytes(outside + QStringLiteral("/photo.jpg")), QByteArray("precious"));
}

// Two instances on one per-user folder: only the first holds the undo
// folders, until its claim ends; then the next one may.
TEST(UndoFolderClaim, OnlyOneInstanceHoldsTheUndoFolders)
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("Acutix Pro/"));
    auto first = std::make_unique<CUndoFolderClaim>(user);
    EXPECT_TRUE(first->Held());
    {
        CUndoFolderClaim second(user);
        EXPECT_FALSE(second.Held());
    }
    // The second one's end does not free the first one's claim.
    EXPECT_FALSE(CUndoFolderClaim(user).Held());
    first.reset();
    EXPECT_TRUE(CUndoFolderClaim(user).Held());
}
