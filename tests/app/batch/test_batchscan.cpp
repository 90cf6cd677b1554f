// What the batch window makes of a source folder: the walk (sorted, with or
// without subfolders, never through a link) and the file-type and text
// filters.

#include "app/batch/orvbatchscan.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The ASSERT inside returns from this helper only, so a caller runs on after a failed open. The
// failure still counts for the whole test, though, and when it happens during SetUp, GoogleTest
// does not run the test body.
void Touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// Cuts the folder and one slash off by length alone, so every path has to start with exactly this
// folder, written without a trailing slash. With the root as folder, a file in the subfolder comes
// out as "unter/tief.jpg".
QStringList Names(const QStringList &paths, const QString &folder)
{
    QStringList names;
    for (const QString &path : paths)
        names << path.mid(folder.size() + 1);
    return names;
}

class BatchScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        // The source folder lies one level below the temporary folder, which leaves room beside it
        // for "draussen", a folder the walk can reach through a link only.
        m_strRoot = m_Dir.path() + QStringLiteral("/Quelle");
        ASSERT_TRUE(QDir().mkpath(m_strRoot + QStringLiteral("/unter")));
        ASSERT_TRUE(QDir().mkpath(m_strRoot + QStringLiteral("/ordner.jpg")));
        ASSERT_TRUE(QDir().mkpath(m_Dir.path() + QStringLiteral("/draussen")));
        // Upper and lower case are mixed on purpose. Sorted downwards by plain character codes,
        // D.CR2 would come after b.jpg; the expected lists have it between e.PNG and c.jpg, which
        // holds only when case is ignored.
        for (const char *name : {"b.jpg", "A.jpg", "c.jpg", "D.CR2", "e.PNG", "f.txt", "g.tif32"})
            Touch(m_strRoot + QLatin1Char('/') + QLatin1String(name));
        Touch(m_strRoot + QStringLiteral("/unter/tief.jpg"));
        Touch(m_Dir.path() + QStringLiteral("/draussen/fremd.jpg"));
        // A dangling link, a link to a file and a link to a folder outside.
        ASSERT_EQ(::symlink("/nirgends/da.jpg", QFile::encodeName(m_strRoot + QStringLiteral("/tot.jpg")).constData()),
                  0);
        // Both the link and its target end in .jpg, so a walk that took the link would show up as
        // an extra "verweis.jpg" in the lists.
        ASSERT_EQ(::symlink(QFile::encodeName(m_Dir.path() + QStringLiteral("/draussen/fremd.jpg")).constData(),
                            QFile::encodeName(m_strRoot + QStringLiteral("/verweis.jpg")).constData()),
                  0);
        ASSERT_EQ(::symlink(QFile::encodeName(m_Dir.path() + QStringLiteral("/draussen")).constData(),
                            QFile::encodeName(m_strRoot + QStringLiteral("/aussen")).constData()),
                  0);
    }

    // GoogleTest builds a new fixture for each test and the folder is removed with it, so the many
    // files the cancel test adds don't reach the expected lists of the others.
    QTemporaryDir m_Dir;
    QString m_strRoot;
};

TEST_F(BatchScanTest, TheWalkSortsDescendingAndNeverFollowsALink)
{
    struct SCase
    {
        const char *name;
        bool recursive;
        QStringList expected;
    };
    const SCase cases[] = {
        {"this folder only", false,
         {"g.tif32", "f.txt", "e.PNG", "D.CR2", "c.jpg", "b.jpg", "A.jpg"}},
        // A folder named like a picture is never a file; the subfolder's
        // file comes in; nothing behind a link does.
        {"with subfolders", true,
         {"unter/tief.jpg", "g.tif32", "f.txt", "e.PNG", "D.CR2", "c.jpg", "b.jpg", "A.jpg"}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QStringList> files = BatchScan::ListFiles(m_strRoot, c.recursive);
        ASSERT_TRUE(files.has_value());
        EXPECT_EQ(Names(*files, m_strRoot), c.expected);
    }
    // An empty source is a finished walk with nothing found: the optional holds an empty list. An
    // optional without a value is kept for a walk that was told to stop.
    const std::optional<QStringList> none = BatchScan::ListFiles(QString(), true);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
}

TEST_F(BatchScanTest, FiltersKeepTheFamiliesOfTheMaskAndTheNamesWithTheText)
{
    // Without a cancel callback, the walk is expected to hand back a list, so it is dereferenced
    // directly. The filter cases below also expect its descending order to be kept.
    const QStringList files = *BatchScan::ListFiles(m_strRoot, true);
    struct SCase
    {
        const char *name;
        unsigned int mask;
        const char *text;
        QStringList expected;
    };
    // The walk hands over f.txt too, and even the mask for all pictures drops it. The file g.tif32
    // counts as TIFF, which is why the HDR case expects nothing. Text and mask both have to match:
    // the slash keeps every picture, yet f.txt stays out.
    const SCase cases[] = {
        {"all pictures", BatchScan::eALL, "", {"unter/tief.jpg", "g.tif32", "e.PNG", "D.CR2", "c.jpg", "b.jpg", "A.jpg"}},
        {"camera RAW, upper case", BatchScan::eRAW, "", {"D.CR2"}},
        {"JPEG", BatchScan::eJPEG, "", {"unter/tief.jpg", "c.jpg", "b.jpg", "A.jpg"}},
        {"TIFF", BatchScan::eTIFF, "", {"g.tif32"}},
        {"PNG, upper case", BatchScan::ePNG, "", {"e.PNG"}},
        {"HDR formats", BatchScan::eHDR, "", {}},
        {"the extension as text", BatchScan::eALL, "jpg", {"unter/tief.jpg", "c.jpg", "b.jpg", "A.jpg"}},
        {"the slash keeps every file", BatchScan::eALL, "/",
         {"unter/tief.jpg", "g.tif32", "e.PNG", "D.CR2", "c.jpg", "b.jpg", "A.jpg"}},
        {"without regard to case", BatchScan::eALL, "TIEF", {"unter/tief.jpg"}},
        // The folder part of a path is not the name.
        {"only the name part", BatchScan::eALL, "unter", {}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(BatchScan::Filter(files, c.mask, QString::fromUtf8(c.text)), m_strRoot), c.expected);
    }
    EXPECT_EQ(BatchScan::Extensions(BatchScan::eALL).size(), 3 + 3 + 3 + 23 + 1 + 14);
}

TEST_F(BatchScanTest, ANewerScanEndsTheWalkAtItsNextLook)
{
    // More entries than one look covers: the walk asks, learns it is
    // outdated, and ends without a list.
    for (int i = 0; i < 2 * BatchScan::kEntriesPerCancelTest; ++i)
        Touch(m_strRoot + QStringLiteral("/unter/%1.jpg").arg(i));
    // The root itself holds only a handful of entries, too few to reach a look without subfolders.
    // The flat walk therefore starts in "unter", where the added files are, while the recursive
    // one gets there from the root.
    for (bool recursive : {false, true}) {
        SCOPED_TRACE(recursive ? "with subfolders" : "this folder only");
        int looks = 0;
        const std::optional<QStringList> files = BatchScan::ListFiles(
            recursive ? m_strRoot : m_strRoot + QStringLiteral("/unter"), recursive, [&looks] {
                // Answers "outdated" at the first question. A count of exactly 1 afterwards shows
                // both that the walk did ask and that it did not go on to ask again, in the
                // subfolder or the folder above it.
                ++looks;
                return true;
            });
        EXPECT_FALSE(files.has_value());
        EXPECT_EQ(looks, 1);
    }
}

} // namespace
