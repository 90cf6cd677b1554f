// The rename-only mode: the name mask, folder-safe row folders, and the copy
// pass through the window's start button, with and without deleting the
// originals.

#include "tests/app/batch/batchfixtures.h"
#include "tests/app/batch/batchwindowfixture.h"
#include "app/batch/orvbatchresort.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

using namespace batchfixtures;

namespace {

// Checks the naming rules first as plain functions and then through files on disk. A table feeds
// masks through ParseMask and FileName, and the cleaning functions get names with separators and
// dots. The window tests load a folder, switch the mode on, note each row's paths and start the
// pass; the paths must be taken before the start, because the rows vanish with it. Afterwards the
// copies are compared byte for byte with their originals.
struct SMaskCase
{
    const char *mask;
    int row;
    int picture;
    const char *expected;
};

TEST(BatchResortTest, MasksFillTheirFieldsWithRowPictureAndZeros)
{
    // The first group of # takes the row, the second the picture, and further groups become 0. A
    // group's length is a minimum width: ## pads 5 to 05 but leaves 345 whole. A missing group is
    // appended with an underscore, three digits for the row and two for the picture, so Trip_#
    // with 1 and 7 gives Trip_1_07. Other characters stay where they are.
    const SMaskCase cases[] = {
        {"Name_###_##", 1, 1, "Name_001_01"},
        {"Name_###_##", 12, 345, "Name_012_345"},
        {"", 3, 2, "_003_02"},
        {"Trip_#", 1, 7, "Trip_1_07"},
        {"Trip_#", 10, 7, "Trip_10_07"},
        {"#_#_#_#_#_#_#_#", 2, 3, "2_3_0_0_0_0_0_0"},
        {"(#)&$ ##x", 4, 5, "(4)&$ 05x"},
    };
    for (const SMaskCase &c : cases)
        EXPECT_EQ(BatchResort::FileName(BatchResort::ParseMask(QString::fromLatin1(c.mask)), c.row, c.picture),
                  QString::fromLatin1(c.expected))
            << c.mask;

    // Each unwanted character becomes one underscore, the dot included. The umlaut counts as one
    // character although it takes two bytes in UTF-8.
    EXPECT_EQ(BatchResort::CleanMask(QStringLiteral("a%b/c\\d.e")), QStringLiteral("a_b_c_d_e"));
    EXPECT_EQ(BatchResort::CleanMask(QString::fromUtf8("Bäume")), QStringLiteral("B_ume"));
    // Here dots are kept and just the separators replaced. A title that is nothing but one or two
    // dots would still mean a folder of its own, the current or the parent one, so it becomes an
    // underscore as a whole.
    EXPECT_EQ(BatchResort::FolderSafeTitle(QStringLiteral("..\\..\\x_jpg")), QStringLiteral(".._.._x_jpg"));
    EXPECT_EQ(BatchResort::FolderSafeTitle(QStringLiteral("../x_jpg")), QStringLiteral(".._x_jpg"));
    EXPECT_EQ(BatchResort::FolderSafeTitle(QStringLiteral("..")), QStringLiteral("_"));
    EXPECT_EQ(BatchResort::FolderSafeTitle(QStringLiteral(".")), QStringLiteral("_"));
}

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds the steps both window tests share; they are called in the order LoadAndSwitchOn, RowFiles,
// Start.
class BatchResortWindowTest : public BatchWindowTest
{
protected:
    // Loads the files into the batch window with the rename-only mode
    // switched on by its check box (its warning answered).
    void LoadAndSwitchOn(const QString &source, const QString &target)
    {
        Open(0);
        ChooseSource(source);
        ASSERT_TRUE(WaitLoaded());
        Batch()->TargetLineEdit()->setText(target);
        ASSERT_TRUE(WaitLoaded());
        bool warned = false;
        QObject scope; // the timer must not outlive this function
        // Queued before the click, because the click does not return until the warning is closed;
        // the timer fires in the warning's own event loop. With no message box active, warned
        // stays false and the check below fails.
        QTimer::singleShot(0, &scope, [&warned] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                warned = box->text() == QStringLiteral("Batch Dateisortierung wurde aktiviert.");
                box->accept();
            }
        });
        Batch()->ResortOnlyCheckBox()->click();
        EXPECT_TRUE(warned);
        EXPECT_TRUE(Batch()->ResortOnlyCheckBox()->isChecked());
        // isHidden asks about the widget's own state, whatever its parents show. The mask field
        // takes the place of the format choice, which has no use when files are merely copied.
        EXPECT_FALSE(Batch()->ResortMaskLineEdit()->isHidden());
        EXPECT_TRUE(Batch()->FormatComboBox()->isHidden());
    }
    bool Start()
    {
        Batch()->StartButton()->click();
        // Both conditions are needed: the rows are gone and the progress thread has ended. The
        // caller gets false when that does not happen in time.
        return WaitFor([this] { return Rows().isEmpty() && !Batch()->ProgressThread(); });
    }
    // Each row's files, from the last slot (the top of the list) down.
    QList<QStringList> RowFiles()
    {
        // Walks backwards so that index 0 is the top row. Entry r then belongs to the files
        // numbered r + 1, which is how the tests match copies with originals.
        QList<QStringList> files;
        const QList<OrvBatchExposureWidget *> rows = Rows();
        for (int i = int(rows.size()) - 1; i >= 0; --i) {
            // Refreshes the row's path list before it is read in the next lines.
            rows.at(i)->RememberFilePaths();
            QStringList paths;
            for (const SExposure &e : rows.at(i)->FilePaths())
                paths << e.m_strPath;
            files << paths;
        }
        return files;
    }
};

TEST_F(BatchResortWindowTest, TheCopiesAreNumberedFromTheTopRowAndTheOriginalsStay)
{
    const QString source = Folder(QStringLiteral("Quelle"));
    const QString target = Folder(QStringLiteral("Ziel"));
    for (const char *name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"})
        ASSERT_TRUE(WriteJpeg(source + QLatin1Char('/') + QLatin1String(name), 600, 500));
    LoadAndSwitchOn(source, target);
    // The percent sign and the slash are each replaced, so the field shows two underscores in a
    // row.
    Batch()->ResortMaskLineEdit()->setText(QStringLiteral("50%/x"));
    EXPECT_EQ(Batch()->ResortMaskLineEdit()->text(), QStringLiteral("50__x"));
    Batch()->ResortMaskDefaultButton()->click();
    EXPECT_EQ(Batch()->ResortMaskLineEdit()->text(), QStringLiteral("Name_###_##"));
    // Without a folder per row the copies lie directly in the target, where the listing below
    // looks for them.
    Batch()->SubfolderPerSeriesCheckBox()->setChecked(false);
    const QList<QStringList> files = RowFiles();
    ASSERT_EQ(files.size(), 3);
    ASSERT_TRUE(Start());

    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name),
              (QStringList{"Name_001_01.jpg", "Name_002_01.jpg", "Name_003_01.jpg"}));
    // Row index 0 belongs to Name_001_01.jpg. The fixed "00" in the name holds for fewer than ten
    // rows.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Bytes(target + QStringLiteral("/Name_00%1_01.jpg").arg(r + 1)), Bytes(files.at(r).first())) << r;
    EXPECT_EQ(QDir(source).entryList(QDir::Files).size(), 3) << "originals kept without the delete option";
    EXPECT_FALSE(Batch()->ResortOnlyCheckBox()->isChecked()) << "the mode ends with its pass";
}

TEST_F(BatchResortWindowTest, ABackslashNameStaysInsideTheTargetAndATakenNameKeepsItsOriginal)
{
    const QString source = Folder(QStringLiteral("Quelle"));
    // The target lies one level down, so a folder that slipped out of it would still land inside
    // the temporary folder, where the walk below finds it.
    const QString target = Folder(QStringLiteral("Ausgabe/Ziel"));
    // A backslash is a plain character here; read as a separator, the
    // row's folder would lie beside the target.
    const QString tricky = source + QStringLiteral("/a\\..\\..\\x.jpg");
    const QString plain = source + QStringLiteral("/y.jpg");
    ASSERT_TRUE(WriteJpeg(tricky, 600, 500));
    // The other width gives the two pictures different content, so a mixed-up copy would show in
    // the bytes.
    ASSERT_TRUE(WriteJpeg(plain, 620, 500));
    LoadAndSwitchOn(source, target);
    Batch()->ResortMaskDefaultButton()->click();
    ASSERT_TRUE(Batch()->SubfolderPerSeriesCheckBox()->isChecked());
    Batch()->DeleteOriginalsCheckBox()->setChecked(true);
    const QList<QStringList> files = RowFiles();
    ASSERT_EQ(files.size(), 2);
    // The row of y.jpg finds its name taken by a file of the user's.
    const int yRow = files.at(0).first() == plain ? 1 : 2;
    const QString yFolder = target + QStringLiteral("/y_jpg");
    ASSERT_TRUE(QDir().mkpath(yFolder));
    const QString taken = yFolder + QStringLiteral("/Name_00%1_01.jpg").arg(yRow);
    ASSERT_TRUE(WriteBytesTo(taken, "user's"));
    // Read before the pass, since the original is deleted by it.
    const QByteArray trickyBytes = Bytes(tricky);
    // The progress window closes with the pass; what its log said is kept.
    CProgressLogKeeper progress;
    ASSERT_TRUE(Start());
    EXPECT_NE(progress.Log().indexOf(QStringLiteral("Kopieren fehlgeschlagen y.jpg")), -1)
        << progress.Log().toStdString();

    // Everything written lies inside the target folder.
    QStringList outside;
    // Walks the whole temporary folder, folders included, so even an empty folder outside the
    // target is found. The target's parent is excepted by its exact path because it has to exist.
    QDirIterator it(m_Dir.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(target) && !path.startsWith(source) && path != m_Dir.path() + QStringLiteral("/Ausgabe"))
            outside << path;
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char(' ')).toStdString();
    // The two row numbers add up to 3, so this is the other row's: with y.jpg in row 1 the copy is
    // Name_002_01.jpg. Its folder keeps just the x_jpg part of the name.
    const QString copy = target + QStringLiteral("/x_jpg/Name_00%1_01.jpg").arg(3 - yRow);
    EXPECT_EQ(Bytes(copy), trickyBytes);
    EXPECT_FALSE(QFileInfo::exists(tricky)) << "deleted once its copy was complete";
    // The user's file is neither overwritten nor replaced, and the copy is not written under a
    // different name but reported as failed.
    EXPECT_EQ(Bytes(taken), QByteArray("user's"));
    EXPECT_TRUE(QFileInfo::exists(plain)) << "a failed copy keeps its original";
    ASSERT_EQ(Batch()->FailedFiles().size(), 1);
    EXPECT_TRUE(Batch()->FailedFiles().first().startsWith(QStringLiteral("y.jpg")));
}

} // namespace
