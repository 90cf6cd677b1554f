// How the batch reads one picture file: the model's checks first, a file
// that announces too many pixels refused before it is decoded, JPEGs fast,
// camera RAW files as their embedded preview, damaged files named.

#include "app/batch/orvbatchloadthread.h"
#include "tests/app/batch/batchfixtures.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace batchfixtures;

namespace {

TEST(BatchLoad, EachFileGivesItsPictureOrItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString umlauts = dir.path() + QStringLiteral("/Übersicht");
    ASSERT_TRUE(QDir().mkpath(umlauts));
    struct SCase
    {
        const char *name;
        QString path;
        std::function<bool(const QString &)> write;
        EImageFileCheck check;
        int width;  // of the loaded picture, 0 when none
        int height;
    };
    const SCase cases[] = {
        {"a JPEG", dir.path() + QStringLiteral("/a.jpg"), [](const QString &p) { return WriteJpeg(p, 640, 520); },
         EImageFileCheck::eOk, 640, 520},
        {"a name with umlauts", umlauts + QStringLiteral("/Bäume.jpg"),
         [](const QString &p) { return WriteJpeg(p, 600, 500); }, EImageFileCheck::eOk, 600, 500},
        // The embedded preview, not the sensor picture.
        {"a DNG", dir.path() + QStringLiteral("/c.dng"), [](const QString &p) { return WriteDng(p, 560, 520); },
         EImageFileCheck::eOk, 560, 520},
        // Decoded at half size: the longer side stays above 1000, the
        // shorter above 500.
        {"a large JPEG", dir.path() + QStringLiteral("/b.jpg"), [](const QString &p) { return WriteJpeg(p, 2400, 1600); },
         EImageFileCheck::eOk, 1200, 800},
        // A panorama keeps its short side: whole.
        {"a wide panorama", dir.path() + QStringLiteral("/p.jpg"),
         [](const QString &p) { return WriteJpeg(p, 4000, 600); }, EImageFileCheck::eOk, 4000, 600},
        {"a JPEG cut short", dir.path() + QStringLiteral("/d.jpg"),
         [](const QString &p) { return WriteTruncatedJpeg(p, 640, 520); }, EImageFileCheck::eDamaged, 0, 0},
        {"60000 x 60000 announced", dir.path() + QStringLiteral("/e.png"),
         [](const QString &p) { return WriteBytesTo(p, AnnouncingPng(60000, 60000)); }, EImageFileCheck::eTooLarge, 0,
         0},
        // Below the series' limit, above the batch's.
        {"300 MP announced", dir.path() + QStringLiteral("/f.png"),
         [](const QString &p) { return WriteBytesTo(p, AnnouncingPng(20000, 15000)); }, EImageFileCheck::eTooLarge, 0,
         0},
        {"text under a picture's name", dir.path() + QStringLiteral("/g.jpg"),
         [](const QString &p) { return WriteBytesTo(p, QByteArray("kein Bild")); }, EImageFileCheck::eNotAnImage, 0,
         0},
        {"a missing file", dir.path() + QStringLiteral("/h.jpg"), [](const QString &) { return true; },
         EImageFileCheck::eNotAnImage, 0, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.write(c.path));
        EImageFileCheck check = EImageFileCheck::eOk;
        FIBITMAP *bitmap = LoadBatchBitmap(c.path, false, &check);
        EXPECT_EQ(check, c.check);
        EXPECT_EQ(bitmap != nullptr, c.width > 0);
        if (bitmap) {
            EXPECT_EQ(int(FreeImage_GetWidth(bitmap)), c.width);
            EXPECT_EQ(int(FreeImage_GetHeight(bitmap)), c.height);
            FreeImage_Unload(bitmap);
        }
    }
}

TEST(BatchLoad, TheLoadThreadHoldsThePictureUntilItIsFreed)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.jpg");
    ASSERT_TRUE(WriteJpeg(path, 600, 500));
    OrvBatchLoadThread thread;
    thread.m_strFilePath = path;
    thread.start();
    ASSERT_TRUE(thread.wait(10000));
    ASSERT_NE(thread.m_pBitmap, nullptr);
    EXPECT_EQ(thread.m_eCheck, EImageFileCheck::eOk);
    EXPECT_FLOAT_EQ(thread.m_fLuminanceHint, -1.0f);
    thread.FreeBitmap();
    EXPECT_EQ(thread.m_pBitmap, nullptr);
}

} // namespace
