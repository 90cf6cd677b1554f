// A folder of a shoot in the batch window: every picture a row with its
// preview, damaged files named instead of loaded, nothing outside the
// folder touched, and the scans the source controls start.

#include "app/batch/orvbatchscan.h"
#include "app/frame/GUI_ComboBox.h"
#include "tests/app/batch/batchfixtures.h"
#include "tests/app/batch/batchwindowfixture.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/gui_input.h"

#include <FreeImage.h>

#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QProgressBar>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include <unistd.h>

using namespace batchfixtures;

namespace {

bool WriteBlackJpeg(const QString &path, int width, int height)
{
    BitmapPtr black(FreeImage_Allocate(width, height, 24));
    return black && SaveFixture(black.get(), FIF_JPEG, path, JPEG_QUALITYSUPERB);
}

class BatchLoadingTest : public BatchWindowTest
{
protected:
    QString ShootFolder(const QString &name, const QStringList &jpegs, int width = 600, int height = 500)
    {
        const QString folder = Folder(name);
        for (const QString &file : jpegs)
            EXPECT_TRUE(WriteJpeg(folder + QLatin1Char('/') + file, width, height));
        return folder;
    }
};

TEST_F(BatchLoadingTest, EveryPictureBecomesARowWithItsPreviewInDescendingOrder)
{
    const QString folder = ShootFolder(QStringLiteral("Shooting"), {"b.jpg", "A.jpg", "c.jpg"});
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "batch" : "browser");
        Open(mode);
        // In single pictures one file is decoded at a time.
        unsigned int mostRunning = 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            unsigned int running = 0;
            for (QThread *thread : Batch()->LoadThreads())
                running += thread->isRunning() ? 1 : 0;
            mostRunning = std::max(mostRunning, running);
        });
        sampler.start(1);
        ChooseSource(folder);
        ASSERT_TRUE(WaitLoaded());
        sampler.stop();
        EXPECT_LE(mostRunning, 1u);
        EXPECT_EQ(m_listDialogTitles.last(), QStringLiteral("Quellpfad auswählen"));
        EXPECT_EQ(RowTitles(), (QStringList{"c_jpg", "b_jpg", "A_jpg"}));
        EXPECT_EQ(Batch()->SeriesGroupBox()->title(), QStringLiteral("Bilder: 3"));
        for (const OrvBatchExposureWidget *row : Rows()) {
            EXPECT_FALSE(row->PreviewLabel()->pixmap().isNull()) << row->title().toStdString();
            EXPECT_TRUE(row->m_bLoaded);
            EXPECT_EQ(row->isCheckable(), mode == 0);
        }
        EXPECT_EQ(Batch()->ProgressBar()->value(), 100);
        EXPECT_EQ(Batch()->StatusLabel()->text(), mode == 0 ? QStringLiteral("Bilder anpassen oder Berechnung starten")
                                                            : QStringLiteral("Bildersuche abgeschlossen"));
        // Choosing the folder shown already scans it again.
        const unsigned int scans = Batch()->Counts().scans;
        ChooseSource(folder);
        ASSERT_TRUE(WaitLoaded());
        EXPECT_EQ(Batch()->Counts().scans, scans + 1);
        EXPECT_EQ(Rows().size(), 3);
        Batch()->reject();
    }
}

// A bad file is named on the status line and leaves no row; the rest of the
// folder comes in.
TEST_F(BatchLoadingTest, DamagedAndHugeFilesAreNamedAndTheRestLoads)
{
    const QString folder = ShootFolder(QStringLiteral("Übersicht"), {"Bäume.jpg", "IMG_0042.CR2"});
    ASSERT_TRUE(WriteTruncatedJpeg(folder + QStringLiteral("/kaputt.jpg"), 640, 520));
    ASSERT_TRUE(WriteBytesTo(folder + QStringLiteral("/riesig.png"), AnnouncingPng(60000, 60000)));
    ASSERT_TRUE(WriteBytesTo(folder + QStringLiteral("/notiz.jpg"), QByteArray("kein Bild")));
    // Too small for a series: left out without a word.
    ASSERT_TRUE(WriteJpeg(folder + QStringLiteral("/klein.jpg"), 400, 300));
    ASSERT_TRUE(WriteBytesTo(folder + QStringLiteral("/liesmich.txt"), QByteArray("Text")));
    Open(0);
    ChooseSource(folder);
    ASSERT_TRUE(WaitLoaded());
    // Titles keep their umlauts; the extension joins the name.
    EXPECT_EQ(RowTitles(), (QStringList{QStringLiteral("IMG_0042_CR2"), QStringLiteral("Bäume_jpg")}));
    const QStringList skipped = Batch()->SkippedFiles();
    ASSERT_EQ(skipped.size(), 3) << skipped.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(skipped.at(0).startsWith(QStringLiteral("riesig.png"))) << skipped.at(0).toStdString();
    EXPECT_TRUE(skipped.at(0).contains(QStringLiteral("zu groß")));
    EXPECT_TRUE(skipped.at(1).startsWith(QStringLiteral("notiz.jpg")));
    EXPECT_TRUE(skipped.at(2).startsWith(QStringLiteral("kaputt.jpg")));
    EXPECT_TRUE(skipped.at(2).contains(QStringLiteral("beschädigt")));
    const QString status = Batch()->StatusLabel()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Bilder anpassen oder Berechnung starten"))) << status.toStdString();
    for (const char *name : {"riesig.png", "notiz.jpg", "kaputt.jpg"})
        EXPECT_TRUE(status.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(status.contains(QStringLiteral("klein.jpg")));
    Batch()->reject();
}

TEST_F(BatchLoadingTest, NoLinkIsFollowedAndNothingOutsideTheFolderIsRead)
{
    const QString folder = ShootFolder(QStringLiteral("Quelle"), {"a.jpg"});
    const QString outside = ShootFolder(QStringLiteral("Draussen"), {"fremd.jpg", "auch.jpg"});
    ASSERT_EQ(::symlink("/nirgends/tot.jpg", QFile::encodeName(folder + QStringLiteral("/tot.jpg")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(folder + QStringLiteral("/draussen")).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + QStringLiteral("/fremd.jpg")).constData(),
                        QFile::encodeName(folder + QStringLiteral("/fremd.jpg")).constData()),
              0);
    for (bool recursive : {false, true}) {
        SCOPED_TRACE(recursive ? "with subfolders" : "this folder only");
        Open(0);
        Batch()->RecursiveCheckBox()->setChecked(recursive);
        ChooseSource(folder);
        ASSERT_TRUE(WaitLoaded());
        EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("a_jpg")});
        EXPECT_TRUE(Batch()->SkippedFiles().isEmpty());
        Batch()->reject();
    }
}

TEST_F(BatchLoadingTest, APathTypedKeyByKeyIsScannedOnceAfterAPause)
{
    // Every prefix of the path names a folder of its own with a picture.
    const QString folder = ShootFolder(QStringLiteral("Jahr/Monat/Tag"), {"z.jpg"});
    ShootFolder(QStringLiteral("Jahr"), {"y.jpg"});
    ShootFolder(QStringLiteral("Jahr/Monat"), {"x.jpg"});
    Open(0);
    Batch()->RecursiveCheckBox()->setChecked(true);
    const unsigned int scans = Batch()->Counts().scans;
    // The keys reach the field one after another without the event loop
    // running between them, as a user's keys within the pause: however long
    // the machine takes, the pause's timer cannot end between two keys.
    for (const QChar c : folder)
        TestInput::SendKey(Batch()->SourceLineEdit(), 0, QString(c));
    EXPECT_EQ(Batch()->SourceLineEdit()->text(), folder);
    EXPECT_EQ(Batch()->Counts().scans, scans) << "nothing scanned while typing";
    ASSERT_TRUE(WaitFor([this, scans] { return Batch()->Counts().scans > scans; }));
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Batch()->Counts().scans, scans + 1);
    EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("z_jpg")});
    Batch()->reject();
}

// Another folder starts from scratch; a second choice ends the first walk.
TEST_F(BatchLoadingTest, ANewFolderReplacesTheRowsOfTheOldOne)
{
    const QString first = ShootFolder(QStringLiteral("Erster"), {"e1.jpg", "e2.jpg"});
    const QString second = ShootFolder(QStringLiteral("Zweiter"), {"z1.jpg"});
    Open(0);
    Batch()->SourceLineEdit()->setText(first);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(RowTitles(), (QStringList{"e2_jpg", "e1_jpg"}));
    // Pasted in one edit: the old rows go.
    Batch()->SourceLineEdit()->setText(second);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(RowTitles(), QStringList{QStringLiteral("z1_jpg")});

    // A large tree, then at once another folder: the walk of the tree ends.
    const QString tree = Folder(QStringLiteral("Baum/tief"));
    for (int i = 0; i < 4000; ++i)
        ASSERT_TRUE(WriteBytesTo(tree + QStringLiteral("/%1.txt").arg(i), QByteArray("x")));
    Batch()->RecursiveCheckBox()->setChecked(true);
    const unsigned int ended = Batch()->Counts().endedWalks;
    // The walk of the tree waits at its first look until the second folder
    // was chosen.
    QSemaphore secondChosen;
    std::atomic<bool> held{false};
    BatchScan::SetLookHook([&] {
        if (!held.exchange(true))
            secondChosen.acquire();
    });
    ChooseSource(m_Dir.path() + QStringLiteral("/Baum"));
    ChooseSource(first);
    secondChosen.release();
    ASSERT_TRUE(WaitLoaded());
    ASSERT_TRUE(WaitFor([this, ended] { return Batch()->Counts().endedWalks > ended; }));
    BatchScan::SetLookHook({});
    EXPECT_EQ(Batch()->Counts().endedWalks, ended + 1);
    EXPECT_EQ(RowTitles(), (QStringList{"e2_jpg", "e1_jpg"}));

    // A folder that is not there empties the list.
    Batch()->SourceLineEdit()->setText(m_Dir.path() + QStringLiteral("/fehlt"));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(Batch()->StatusLabel()->text(), QStringLiteral("Bitte gültigen Quell & Zielordner wählen..."));
    EXPECT_EQ(Batch()->SeriesGroupBox()->title(), QStringLiteral("Bilder"));
    Batch()->SourceLineEdit()->setText(QStringLiteral("relativ/pfad"));
    EXPECT_TRUE(Rows().isEmpty());
    Batch()->reject();
}

TEST_F(BatchLoadingTest, FileTypeAndTextFilterRescan)
{
    const QString folder = ShootFolder(QStringLiteral("Gemischt"), {"urlaub1.jpg", "urlaub2.jpg", "haus.jpg"});
    ASSERT_TRUE(WritePicture(folder + QStringLiteral("/plan.png"), FIF_PNG, FIT_BITMAP, 600, 500));
    Open(0);
    ChooseSource(folder);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Rows().size(), 4);
    struct SCase
    {
        const char *name;
        int typeIndex;
        const char *text;
        QStringList titles;
    };
    const SCase cases[] = {
        {"PNG only", 4, "", {"plan_png"}},
        {"JPEG only", 2, "", {"urlaub2_jpg", "urlaub1_jpg", "haus_jpg"}},
        {"JPEG with text", 2, "URLAUB", {"urlaub2_jpg", "urlaub1_jpg"}},
        {"camera RAW", 1, "", {}},
        {"all, text reset", 0, "", {"urlaub2_jpg", "urlaub1_jpg", "plan_png", "haus_jpg"}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        Batch()->ExtensionComboBox()->setCurrentIndex(c.typeIndex);
        Batch()->TextFilterLineEdit()->setText(QString::fromLatin1(c.text));
        Batch()->filterTextChanged();
        ASSERT_TRUE(WaitFor([this] { return !Batch()->IsLoading() && (Batch()->PreviewsReady() || Rows().isEmpty()); }));
        ASSERT_TRUE(WaitFor([this, &c] { return RowTitles() == c.titles && (c.titles.isEmpty() || Batch()->PreviewsReady()); }))
            << RowTitles().join(QLatin1Char(',')).toStdString();
        if (c.titles.isEmpty()) {
            ASSERT_TRUE(WaitFor([this] {
                return Batch()->StatusLabel()->text() == QStringLiteral("Der Quellordner enthält keine Bilddateien.");
            }));
        }
    }
    Batch()->resetFilterClicked();
    EXPECT_TRUE(Batch()->TextFilterLineEdit()->text().isEmpty());
    Batch()->reject();
}

TEST_F(BatchLoadingTest, GroupingPutsPicturesIntoRowsByModeSizeAndLook)
{
    struct SPicture
    {
        const char *name;
        int width;
        bool black;
    };
    struct SCase
    {
        const char *name;
        int mode;
        std::vector<SPicture> pictures;
        std::vector<int> rowSizes; // the pictures per row, fewest first
    };
    const SCase cases[] = {
        {"single pictures", 1, {{"c.jpg", 600, false}, {"b.jpg", 600, false}, {"a.jpg", 600, false}}, {1, 1, 1}},
        // A row of another size is passed over for an older one with room.
        {"pairs of sizes A, B, A", 2, {{"c.jpg", 600, false}, {"b.jpg", 640, false}, {"a.jpg", 600, false}}, {1, 2}},
        // A series takes three pictures: the row is full at three.
        {"groups of five", 5,
         {{"e.jpg", 600, false}, {"d.jpg", 600, false}, {"c.jpg", 600, false}, {"b.jpg", 600, false},
          {"a.jpg", 600, false}},
         {2, 3}},
        // Alike pictures join; a black one takes no part.
        {"automatic", 0, {{"c.jpg", 600, false}, {"b.jpg", 600, true}, {"a.jpg", 600, false}}, {2}},
    };
    int folderNumber = 0;
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = Folder(QStringLiteral("Gruppen%1").arg(++folderNumber));
        for (const SPicture &p : c.pictures) {
            const QString path = folder + QLatin1Char('/') + QLatin1String(p.name);
            ASSERT_TRUE(p.black ? WriteBlackJpeg(path, p.width, 500) : WriteJpeg(path, p.width, 500));
        }
        Open(0);
        Batch()->MatchModeComboBox()->setCurrentIndex(c.mode);
        ChooseSource(folder);
        ASSERT_TRUE(WaitLoaded());
        // Loads of one batch end in any order, and with them the rows.
        std::vector<int> sizes;
        for (const OrvBatchExposureWidget *row : Rows()) {
            const CExposureSeries &series = *row->Series();
            sizes.push_back(int(series.m_vecExposures.size()));
            for (const CExposure *exposure : series.m_vecExposures)
                EXPECT_EQ(exposure->m_iWidth, series.m_iWidth) << "one size a row";
        }
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, c.rowSizes);
        Batch()->reject();
    }
}

TEST_F(BatchLoadingTest, FortyDamagedFilesAreNamedWithoutWideningTheWindow)
{
    const QString folder = ShootFolder(QStringLiteral("Kaputt"), {"gut.jpg"});
    Open(0);
    ChooseSource(folder);
    ASSERT_TRUE(WaitLoaded());
    Batch()->adjustSize();
    const int width = Batch()->width();

    QStringList damaged;
    for (int i = 0; i < 40; ++i) {
        damaged << QStringLiteral("beschaedigte_aufnahme_vom_urlaub_%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(WriteBytesTo(folder + QLatin1Char('/') + damaged.last(), QByteArray("\xFF\xD8 kein Bild", 12)));
    }
    std::ostringstream log;
    std::streambuf *before = std::cout.rdbuf(log.rdbuf());
    Batch()->reloadClicked();
    const bool loaded = WaitLoaded();
    std::cout.rdbuf(before);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(Batch()->SkippedFiles().size(), 40);
    Batch()->adjustSize();
    QCoreApplication::processEvents();

    // The window keeps its width; every line of the status fits it.
    EXPECT_EQ(Batch()->width(), width);
    const QLabel *status = Batch()->StatusLabel();
    for (const QString &line : status->text().split(QLatin1Char('\n')))
        EXPECT_LE(status->fontMetrics().horizontalAdvance(line), status->contentsRect().width()) << line.toStdString();
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Bilder anpassen oder Berechnung starten\nNicht geladen: ")));
    // Every file is named in full in the tooltip, one a line, and in the log.
    const QStringList tip = status->toolTip().split(QStringLiteral("<br>"));
    for (const QString &name : damaged) {
        EXPECT_EQ(tip.filter(name).size(), 1) << name.toStdString();
        EXPECT_NE(log.str().find(name.toStdString()), std::string::npos) << name.toStdString();
    }
    Batch()->reject();
}

} // namespace
