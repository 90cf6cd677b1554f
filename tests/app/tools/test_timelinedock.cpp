// The undo timeline dock, headless: its entries and title, deleting undo
// points (folders and entries in step), refusals, the hover texts, the
// automatic clean-up and the load button, against a fake of the window that
// keeps the undo points.

#include "app/tools/orvtimelinedockwidget.h"

#include "app/frame/orvprogresswindow.h"
#include "app/options/orvoptionswindow.h"
#include "app/views/orvexposurelabel.h"
#include "model/project/projectfile.h"
#include "model/project/undofolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSignalBlocker>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFragment>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <climits>
#include <memory>
#include <vector>

namespace {

// The clean-up tests open this category before AutoDeleteCheck and read its progress afterwards,
// so it has to stay the number the dock reports its clean-up to.
constexpr unsigned int kCleanupCategory = 17;
// One hour, far longer than a test runs, so the progress window does not come up while the
// progress values are still counted.
constexpr unsigned int kNeverShowDelayMs = 3600 * 1000;

// Identifies a folder by the title SaveUndo wrote into it, so a test can tell which folder was
// moved where. A marker that cannot be opened gives "-", which keeps a missing folder apart from
// an empty marker.
QString Marker(const QString &folder)
{
    QFile file(folder + QStringLiteral("/marker"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("-");
}

// Growing the file with resize writes no data, so sizes of a gigabyte and more cost little time,
// and little space where the file system keeps sparse files. A failed assertion leaves only this
// helper; the calling test goes on.
void WriteSparse(const QString &path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(bytes));
}

// The source path an <img> of a rich text names, and the text's words.
struct SParsedHover
{
    QString plain;
    QString image;
    // Laid-out width of the whole text. It reaches the picture's width only if the picture could
    // really be loaded from its path.
    double width = 0.0;
};

// Lets Qt's own rich text parser read the tool tip, so escaping is judged by what a user would see
// and not by comparing markup. An image is a fragment with an image format; with several images
// the last one wins. The name is the src as written, so callers turn it into a path through QUrl.
SParsedHover ParseHover(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    SParsedHover parsed;
    parsed.plain = document.toPlainText();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                parsed.image = format.toImageFormat().name();
        }
    }
    parsed.width = document.documentLayout()->documentSize().width();
    return parsed;
}

// Answers the next message box with the button of that text, and keeps what
// it asked.
struct SMessageBoxAnswer
{
    QString title;
    QString text;
    bool asked = false;

    // The box blocks inside the click that opens it, so the answer is queued beforehand: the zero
    // timer fires in the box's own event loop. Create the object before the click and keep it in
    // scope until the timer has run, because the lambda holds a plain this.
    explicit SMessageBoxAnswer(const QString &button)
    {
        QTimer::singleShot(0, [this, button] {
            // Without an open message box nothing is clicked and asked stays false, which is how a
            // test proves that no question came.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = true;
            title = box->windowTitle();
            text = box->text();
            // The text has to match the button's label exactly; otherwise no button is clicked and
            // the box stays open.
            for (QAbstractButton *candidate : box->buttons()) {
                if (candidate->text() == button)
                    candidate->click();
            }
        });
    }
};

// Plays the main window for the dock. m_iLevel is the state both sides share: SaveUndo raises it
// to the index it has just stored, and the dock lowers it through setUndoLevel when a point is
// deleted. Tests then compare entry titles with folder markers to see that both lists moved alike.
class TimelineDock : public ::testing::Test
{
protected:
    void SetUp() override { StartIn(QStringLiteral("home")); }

    void TearDown() override
    {
        // The dock goes first, while the fixture its host callbacks capture is still whole. The
        // probe and the seam are not members of the dock and would outlive the test, with a lambda
        // pointing at a dead fixture, so they are cleared by hand.
        m_pDock.reset();
        UndoFolders::SetFreeSpaceProbe(nullptr);
        UndoFolders::SetRenameSeam(nullptr);
        qputenv("HOME", m_oldHome);
    }

    // A dock whose per-user folder lies in home below the temporary folder.
    void StartIn(const QString &home)
    {
        ASSERT_TRUE(m_root.isValid());
        m_oldHome = qgetenv("HOME");
        const QString homePath = m_root.path() + QLatin1Char('/') + home;
        m_strUser = homePath + QStringLiteral("/Acutix Pro/");
        ASSERT_TRUE(QDir().mkpath(m_strUser));
        // HOME has to point into the temporary folder before the dock is constructed; the
        // assertion on UserFolder stops the set-up if the dock would work in some other folder.
        qputenv("HOME", QFile::encodeName(homePath));
        // Reads m_free at every call, so a test changes the free space by assigning the member and
        // need not install a new probe.
        UndoFolders::SetFreeSpaceProbe([this](const QString &) { return m_free; });
        m_pDock = std::make_unique<OrvTimelineDockWidget>(QStringLiteral("Timeline Window"));
        ASSERT_EQ(m_pDock->UserFolder(), m_strUser);

        OrvTimelineDockWidget::SHost host;
        host.changeCounter = [this] { return m_iChanges; };
        host.undoLevel = [this] { return m_iLevel; };
        host.setUndoLevel = [this](int level) {
            m_iLevel = level;
            m_levelsSet.push_back(level);
        };
        host.saveUndo = [this] { SaveUndo(QStringLiteral("saved")); };
        // The index is recorded before the failure check, so a refused restore still shows up in
        // m_restored but leaves the dock untouched. The last index is read before Reset, which
        // sets it to -1, and the title is renewed only after it is back.
        host.restoreTimeline = [this](int index) {
            m_restored.push_back(index);
            if (m_bRestoreFails)
                return false;
            // As the window's restore does: a new document resets the dock,
            // then the saved last index comes back.
            const int last = m_pDock->GetLastIndex();
            m_pDock->Reset();
            m_pDock->SetLastIndex(last);
            m_pDock->SetTitle();
            return true;
        };
        host.setTimelineVisibleByEntryAmount = [this] { ++m_iVisibilityUpdates; };
        m_pDock->SetHost(host);
    }

    QString Folder(int index) const { return ProjectFile::UndoFolder(m_strUser, index); }

    // As the window saves an undo point: its folder (marker = title and a
    // picture), then the entry.
    void SaveUndo(const QString &title, bool withFolder = true)
    {
        // The level starts at -1, so the first point gets index 0. Tests that start over set the
        // level back to -1 themselves.
        const int index = m_iLevel + 1;
        // Without the folder only the entry is added; tests use this when they prepare the
        // folder's files themselves or want none at all.
        if (withFolder) {
            ASSERT_TRUE(QDir().mkpath(Folder(index)));
            QFile marker(Folder(index) + QStringLiteral("/marker"));
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
            marker.write(title.toUtf8());
            marker.close();
            // Wider than the 160 pixel thumbnail, so a hover text at least 300 wide proves that
            // this picture was loaded.
            QImage picture(300, 225, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            ASSERT_TRUE(picture.save(Folder(index) + QStringLiteral("/undo.png")));
        }
        // Red carries the index in its high byte.
        std::vector<uint16_t> rgb(160 * 120 * 3, 0);
        // Writes only the first of three channels. Index 2 gives (2 * 40 + 10) << 8 = 23040, which
        // shows as red 90 in an 8-bit image. Index 6 gives 250 and still fits; from index 7 on the
        // cast wraps and the colour no longer follows the formula.
        for (size_t p = 0; p < rgb.size(); p += 3)
            rgb[p] = static_cast<uint16_t>((index * 40 + 10) << 8);
        m_iLevel = index;
        m_pDock->AddItem(rgb.data(), 160, 120, index, title, true);
    }

    std::vector<QGroupBox *> Frames() const
    {
        // Entry numbers in the helpers below are positions in this list, so it relies on the child
        // order being the entry order. The test is isHidden and not isVisible because most tests
        // never show the dock, and then no child counts as visible.
        std::vector<QGroupBox *> frames;
        // An entry that went is hidden at once and deleted a little later.
        for (QGroupBox *frame : m_pDock->findChildren<QGroupBox *>()) {
            if (!frame->isHidden())
                frames.push_back(frame);
        }
        return frames;
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (QGroupBox *frame : Frames())
            titles << frame->title();
        return titles;
    }
    OrvExposureLabel *Thumbnail(int entry) const { return Frames().at(size_t(entry))->findChild<OrvExposureLabel *>(); }
    // Button 0 of an entry loads its undo point, button 1 deletes it.
    QPushButton *Button(int entry, int which) const
    {
        return Frames().at(size_t(entry))->findChildren<QPushButton *>().at(which);
    }
    std::vector<bool> Checked() const
    {
        std::vector<bool> checked;
        for (size_t i = 0; i < Frames().size(); ++i)
            checked.push_back(Thumbnail(int(i))->m_bChecked);
        return checked;
    }
    // Asking for one folder more than there should be makes the list end in "-", which proves that
    // the last folder is really gone.
    QStringList Markers(int upTo) const
    {
        QStringList markers;
        for (int i = 0; i < upTo; ++i)
            markers << Marker(Folder(i));
        return markers;
    }

    QTemporaryDir m_root;
    QByteArray m_oldHome;
    QString m_strUser;
    std::unique_ptr<OrvTimelineDockWidget> m_pDock;
    // Free disk space in GB as the probe reports it. A negative value stands for unknown, and the
    // title then leaves the free space out.
    double m_free = 118.3;
    int m_iChanges = 0;
    int m_iLevel = -1;
    std::vector<int> m_levelsSet;
    std::vector<int> m_restored;
    bool m_bRestoreFails = false;
    int m_iVisibilityUpdates = 0;
};

TEST_F(TimelineDock, ShowsOneEntryPerUndoPoint)
{
    EXPECT_EQ(m_pDock->GetEntryAmount(), 0);
    EXPECT_EQ(m_pDock->windowTitle(), QStringLiteral("Timeline Window"));
    EXPECT_LT(m_pDock->GetUsedHDDMemoryInGB(), 0.0);
    // -1 means that nothing has to be deleted. An empty dock answers so even when an impossible
    // amount of free space is demanded.
    EXPECT_EQ(m_pDock->GetAutoDeleteAmount(1, 1e9), -1);
    EXPECT_EQ(m_pDock->allowedAreas(), Qt::BottomDockWidgetArea);
    EXPECT_EQ(m_pDock->minimumWidth(), 640);
    EXPECT_EQ(m_pDock->maximumHeight(), 193);

    for (const char *title : {"T0", "T1", "T2"})
        SaveUndo(QString::fromLatin1(title));
    EXPECT_EQ(m_pDock->GetEntryAmount(), 3);
    EXPECT_EQ(m_pDock->GetLastIndex(), 2);
    EXPECT_EQ(Titles(), (QStringList{"T0", "T1", "T2"}));
    // The newest is the only selected entry; clicking a thumbnail changes nothing.
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
    // The event is sent straight to the label, so the dock need not be shown for it to arrive.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Thumbnail(0), &press);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const OrvExposureLabel *thumbnail = Thumbnail(i);
        EXPECT_EQ(thumbnail->size(), QSize(160, 120));
        const QImage shown = thumbnail->pixmap().toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(qRed(shown.pixel(80, 60)), i * 40 + 10);
        EXPECT_EQ(Button(i, 0)->size(), QSize(24, 24));
        EXPECT_FALSE(Button(i, 0)->icon().isNull());
        EXPECT_FALSE(Button(i, 1)->icon().isNull());
        EXPECT_EQ(Button(i, 0)->toolTip(), QStringLiteral("<H3><p>tooltip Timeline-Punkt einladen</p></H3><p></p>"));
        EXPECT_EQ(Button(i, 1)->toolTip(), QStringLiteral("<H3><p>tooltip Timeline-Punkt löschen</p></H3><p></p>"));
        const SParsedHover hover = ParseHover(thumbnail->toolTip());
        EXPECT_TRUE(hover.plain.startsWith(QStringLiteral("T%1").arg(i)));
        EXPECT_EQ(QUrl(hover.image).toLocalFile(), Folder(i) + QStringLiteral("/undo.png"));
        // The large picture is found and laid out.
        EXPECT_GE(hover.width, 300.0);
    }

    m_pDock->SetAllUnselected();
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false}));
    // Indexes outside 0 to 2 select nothing. The valid calls that follow add to the selection
    // without clearing it, so a caller who wants a single selected entry has to call
    // SetAllUnselected first.
    for (int index : {-1, 3, INT_MAX})
        m_pDock->SetSelectedByIndex(index);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false}));
    m_pDock->SetSelectedByIndex(1);
    m_pDock->SetSelectedByIndex(2);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, true, true}));
}

TEST_F(TimelineDock, TitleShowsCountDiskUseAndFreeSpace)
{
    struct SCase
    {
        int entries;
        qint64 bytes; // in one sparse file of temp0; -1: no folders at all
        double free;
        const char *title;
    };
    const qint64 gib = qint64(1) << 30;
    // Sizes are in units of 2^30 bytes with two decimals: one and a half units give 1.50, and
    // 0.004 free gives 0.00. Without folders the part about disk use is missing and the bracket
    // follows the count directly; with unknown free space the bracket is missing but the blank
    // before it stays. A single entry takes the singular word.
    const SCase cases[] = {
        {3, qint64(0.4213 * double(gib)), 118.3, "Timeline Window - 3 Undo-Einträge - 0.42 GB (118.30 GB verfügbar)"},
        {3, -1, 118.3, "Timeline Window - 3 Undo-Einträge(118.30 GB verfügbar)"},
        {1, gib + gib / 2, 0.004, "Timeline Window - 1 Undo-Eintrag - 1.50 GB (0.00 GB verfügbar)"},
        {2, gib / 2, -1.0, "Timeline Window - 2 Undo-Einträge - 0.50 GB "},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.title);
        m_pDock->Reset();
        // Reset leaves the folders on disk, so the files of the case before would otherwise be
        // counted again.
        ASSERT_TRUE(QDir(m_strUser).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(m_strUser));
        m_iLevel = -1;
        m_free = c.free;
        for (int i = 0; i < c.entries; ++i) {
            if (c.bytes >= 0) {
                ASSERT_TRUE(QDir().mkpath(Folder(i)));
                // The file is written before SaveUndo because the title is checked right after the
                // last entry is added, with no later call to renew it.
                if (i == 0)
                    WriteSparse(Folder(0) + QStringLiteral("/undo.dat"), c.bytes);
            }
            SaveUndo(QStringLiteral("T"), false);
        }
        EXPECT_EQ(m_pDock->windowTitle(), QString::fromUtf8(c.title));
    }
}

TEST_F(TimelineDock, DeleteMovesLaterFoldersAndEntriesDownInStep)
{
    for (const char *title : {"T0", "T1", "T2", "T3"})
        SaveUndo(QString::fromLatin1(title));

    // "Nein" deletes nothing.
    {
        SMessageBoxAnswer answer(QStringLiteral("Nein"));
        Button(1, 1)->click();
        EXPECT_TRUE(answer.asked);
    }
    EXPECT_EQ(Titles(), (QStringList{"T0", "T1", "T2", "T3"}));

    SMessageBoxAnswer answer(QStringLiteral("Ja"));
    Button(1, 1)->click();
    ASSERT_TRUE(answer.asked);
    EXPECT_EQ(answer.title, QStringLiteral("Löschen eines Undo-Punktes"));
    EXPECT_EQ(answer.text, QStringLiteral("Soll dieser Undo-Punkt wirklich gelöscht werden?"));

    // Index 1 of four goes: folder 2 becomes 1, folder 3 becomes 2, and place 3 is empty. The
    // level drops from 3 to 2 in a single call, and the refused attempt before has added neither a
    // level nor a visibility update.
    EXPECT_EQ(Markers(4), (QStringList{"T0", "T2", "T3", "-"}));
    EXPECT_EQ(Titles(), (QStringList{"T0", "T2", "T3"}));
    EXPECT_EQ(m_pDock->GetEntryAmount(), 3);
    EXPECT_EQ(m_pDock->GetLastIndex(), 2);
    EXPECT_EQ(m_levelsSet, (std::vector<int>{2}));
    EXPECT_EQ(m_iVisibilityUpdates, 1);
    // Every hover text shows its own title and the picture of the folder its
    // entry now occupies.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SParsedHover hover = ParseHover(Thumbnail(i)->toolTip());
        EXPECT_TRUE(hover.plain.startsWith(Titles().at(i)));
        EXPECT_EQ(QUrl(hover.image).toLocalFile(), Folder(i) + QStringLiteral("/undo.png"));
    }
    // Exactly the three folders remain, so the deletion leaves no half-removed or temporarily
    // renamed folder behind.
    EXPECT_EQ(QDir(m_strUser).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);

    // The newest: nothing to move. The buttons of the moved entries still
    // name their entries.
    EXPECT_TRUE(m_pDock->DeleteItem(2));
    EXPECT_EQ(Markers(3), (QStringList{"T0", "T2", "-"}));
    {
        SMessageBoxAnswer yes(QStringLiteral("Ja"));
        Button(0, 1)->click();
    }
    EXPECT_EQ(Markers(2), (QStringList{"T2", "-"}));
    EXPECT_EQ(Titles(), (QStringList{"T2"}));
    EXPECT_EQ(m_iLevel, 0);
}

TEST_F(TimelineDock, DeleteAsksOnlyWhileSafetyPromptsAreOn)
{
    OrvOptionsWindow options;
    // Constructing the options window registers it globally; the dock can only see the unchecked
    // box if this is the registered one.
    ASSERT_EQ(g_pOptionsWindow, &options);
    ASSERT_NE(options.m_pAutoSafeBoxCheckBox, nullptr);
    {
        // Only the value matters here, not the options window's reaction.
        const QSignalBlocker quiet(options.m_pAutoSafeBoxCheckBox);
        options.m_pAutoSafeBoxCheckBox->setChecked(false);
    }
    for (const char *title : {"T0", "T1"})
        SaveUndo(QString::fromLatin1(title));
    // The prepared answer is the refusal on purpose: if a question did come up, T0 would survive
    // and the title check would fail as well.
    SMessageBoxAnswer answer(QStringLiteral("Nein"));
    // Pressed with the mouse: the button goes while it handles its own click.
    m_pDock->show();
    QTest::mouseClick(Button(0, 1), Qt::LeftButton);
    // Deferred deletions are run here by hand, so the clicked button is really destroyed within
    // the test and not at some later time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(answer.asked);
    EXPECT_EQ(Titles(), (QStringList{"T1"}));
    EXPECT_EQ(Markers(2), (QStringList{"T1", "-"}));
}

TEST_F(TimelineDock, RefusedRenameKeepsEntriesAndFoldersInStep)
{
    for (const char *title : {"T0", "T1", "T2", "T3"})
        SaveUndo(QString::fromLatin1(title));
    const QString refusedFrom = Folder(3);
    const QString refusedTo = Folder(2);
    // Refuses only the move from 3 to 2, while others such as 2 to 1 go through. Unchanged markers
    // therefore show that moves already made were taken back, and that the folder of T1 was not
    // given up before the moves had succeeded.
    UndoFolders::SetRenameSeam([refusedFrom, refusedTo](const QString &from, const QString &to) {
        return from != refusedFrom || to != refusedTo;
    });

    EXPECT_FALSE(m_pDock->DeleteItem(1));
    EXPECT_EQ(Titles(), (QStringList{"T0", "T1", "T2", "T3"}));
    EXPECT_EQ(Markers(5), (QStringList{"T0", "T1", "T2", "T3", "-"}));
    EXPECT_EQ(m_pDock->GetLastIndex(), 3);
    EXPECT_TRUE(m_levelsSet.empty());
    EXPECT_EQ(m_iLevel, 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QUrl(ParseHover(Thumbnail(i)->toolTip()).image).toLocalFile(), Folder(i) + "/undo.png");

    // Deleting the newest moves nothing else and still works.
    EXPECT_TRUE(m_pDock->DeleteItem(3));
    EXPECT_EQ(Titles(), (QStringList{"T0", "T1", "T2"}));
}

TEST_F(TimelineDock, IndexOutsideTheEntriesIsIgnored)
{
    for (const char *title : {"T0", "T1", "T2"})
        SaveUndo(QString::fromLatin1(title));
    // The extreme values also catch a range check that overflows when it adds to or subtracts from
    // the index.
    for (int index : {-1, 3, INT_MAX, INT_MIN})
        EXPECT_FALSE(m_pDock->DeleteItem(index));
    EXPECT_EQ(Titles(), (QStringList{"T0", "T1", "T2"}));
    EXPECT_EQ(Markers(3), (QStringList{"T0", "T1", "T2"}));
    EXPECT_TRUE(m_levelsSet.empty());
}

TEST_F(TimelineDock, HoverTextIsEscapedAndNamesTheFoldersPicture)
{
    // A home folder with both kinds of quote, and titles that look like markup.
    TearDown();
    // TearDown has put the real HOME back, and StartIn saves it again. Without that step the first
    // temporary home would be remembered as the old value and left in the environment after the
    // test.
    StartIn(QStringLiteral("it's \"mine\" <home>"));
    struct SCase
    {
        const char *title;
        bool png;
        bool jpg;
        const char *picture;
    };
    // undo.png is preferred when both files exist. With neither, the text still names undo.jpg,
    // but nothing loads and the width stays below 300.
    const SCase cases[] = {
        {"<b>Tom & Jerry</b>", true, false, "undo.png"},
        {"a'b\"c", true, true, "undo.png"},
        {"12.05.2026 - 10:15:00", false, true, "undo.jpg"},
        {"<img src='x.png'>", false, false, "undo.jpg"},
    };
    for (const SCase &c : cases) {
        const int index = m_iLevel + 1;
        ASSERT_TRUE(QDir().mkpath(Folder(index)));
        QImage picture(300, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        if (c.png) {
            ASSERT_TRUE(picture.save(Folder(index) + QStringLiteral("/undo.png")));
        }
        if (c.jpg) {
            ASSERT_TRUE(picture.save(Folder(index) + QStringLiteral("/undo.jpg")));
        }
        SaveUndo(QString::fromUtf8(c.title), false);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].title);
        const SParsedHover hover = ParseHover(Thumbnail(int(i))->toolTip());
        // Only the first line is the title. Had it been taken as markup, the tags would be missing
        // from the plain text and the comparison would fail.
        EXPECT_EQ(hover.plain.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(cases[i].title));
        EXPECT_EQ(QUrl(hover.image).toLocalFile(), Folder(int(i)) + QLatin1Char('/') + cases[i].picture);
        EXPECT_EQ(hover.width >= 300.0, cases[i].png || cases[i].jpg);
    }
}

TEST_F(TimelineDock, SpaceCountIsClampedForTinyUndoPoints)
{
    for (int i = 0; i < 10; ++i)
        SaveUndo(QStringLiteral("T"));
    // 1999.5 GB are missing while each point holds only a few small files, so the number of
    // deletions needed does not fit an int. The result has to stop at INT_MAX and not wrap to a
    // negative count.
    m_free = 0.5;
    EXPECT_GT(m_pDock->GetUsedHDDMemoryInGB(), 0.0);
    EXPECT_EQ(m_pDock->GetAutoDeleteAmount(134217727, 2000.0), INT_MAX);
}

TEST_F(TimelineDock, AutoDeleteRemovesTheOldestUntilCountAndSpaceFit)
{
    // By number: six points, five allowed.
    for (const char *title : {"T0", "T1", "T2", "T3", "T4", "T5"})
        SaveUndo(QString::fromLatin1(title));
    // Free space is 118.3 GB here, so only the count of six against five asks for a deletion.
    EXPECT_EQ(m_pDock->GetAutoDeleteAmount(5, 2.0), 1);
    {
        OrvProgressThread progress(1, kNeverShowDelayMs);
        OrvProgressThread::OpenCategory(kCleanupCategory);
        m_pDock->AutoDeleteCheck(5, 2.0, 1);
        EXPECT_FLOAT_EQ(progress.CategoryProgress(kCleanupCategory), 1.0f);
    }
    EXPECT_EQ(Titles(), (QStringList{"T1", "T2", "T3", "T4", "T5"}));
    EXPECT_EQ(Markers(6), (QStringList{"T1", "T2", "T3", "T4", "T5", "-"}));
    EXPECT_EQ(m_pDock->GetAutoDeleteAmount(5, 2.0), -1);

    // By space: 0.5 GB each, every deletion frees its half gigabyte.
    m_pDock->Reset();
    ASSERT_TRUE(QDir(m_strUser).removeRecursively());
    m_iLevel = -1;
    for (int i = 0; i < 10; ++i) {
        SaveUndo(QStringLiteral("S%1").arg(i));
        WriteSparse(Folder(i) + QStringLiteral("/undo.dat"), qint64(1) << 29);
    }
    // Free space follows the entry count: 1.0 with ten entries, 2.0 with eight, 2.5 with seven.
    // The estimate for 2.2 is two deletions, but two reach only 2.0, so the check goes on to a
    // third and stops at seven entries with S3 first. The amount passed in is thus no upper limit.
    UndoFolders::SetFreeSpaceProbe([this](const QString &) { return 1.0 + 0.5 * (10 - m_pDock->GetEntryAmount()); });
    EXPECT_EQ(m_pDock->GetAutoDeleteAmount(50, 2.2), 2);
    m_pDock->AutoDeleteCheck(50, 2.2, 2);
    EXPECT_EQ(m_pDock->GetEntryAmount(), 7);
    EXPECT_EQ(Titles().first(), QStringLiteral("S3"));
    EXPECT_EQ(Marker(Folder(0)), QStringLiteral("S3"));

    // Never the last one, however little space is free.
    UndoFolders::SetFreeSpaceProbe([](const QString &) { return 0.001; });
    m_pDock->AutoDeleteCheck(50, 1000.0, 10);
    EXPECT_EQ(Titles(), (QStringList{"S9"}));
    EXPECT_EQ(Marker(Folder(0)), QStringLiteral("S9"));
    EXPECT_EQ(m_pDock->GetAutoDeleteAmount(1, 1000.0), -1);
}

TEST_F(TimelineDock, AutoDeleteStopsAtARefusalAndWithoutAnAmount)
{
    for (const char *title : {"T0", "T1", "T2", "T3"})
        SaveUndo(QString::fromLatin1(title));
    OrvProgressThread progress(1, kNeverShowDelayMs);
    OrvProgressThread::OpenCategory(kCleanupCategory);

    // Amount 0: nothing deleted, no progress at all.
    m_pDock->AutoDeleteCheck(1, 2.0, 0);
    EXPECT_EQ(m_pDock->GetEntryAmount(), 4);
    EXPECT_FLOAT_EQ(progress.CategoryProgress(kCleanupCategory), 0.0f);

    // Every rename refused: the loop ends at once instead of asking again.
    UndoFolders::SetRenameSeam([](const QString &, const QString &) { return false; });
    m_pDock->AutoDeleteCheck(1, 2.0, 3);
    EXPECT_EQ(Titles(), (QStringList{"T0", "T1", "T2", "T3"}));
    EXPECT_EQ(Markers(4), (QStringList{"T0", "T1", "T2", "T3"}));
    // The progress is completed even though nothing could be deleted, so a refusal does not leave
    // it unfinished.
    EXPECT_FLOAT_EQ(progress.CategoryProgress(kCleanupCategory), 1.0f);
}

TEST_F(TimelineDock, LoadButtonSavesFirstOnlyAfterMoreThanThreeChanges)
{
    struct SCase
    {
        int changes;
        int entriesAfter;
    };
    // Three changes load at once and leave three entries. Four changes save first, which adds
    // index 3, so four entries remain and the last index is 3. Either way the loaded entry 1 ends
    // as the only selected one.
    for (const SCase c : {SCase{3, 3}, SCase{4, 4}}) {
        SCOPED_TRACE(c.changes);
        m_pDock->Reset();
        m_iLevel = -1;
        m_restored.clear();
        for (const char *title : {"T0", "T1", "T2"})
            SaveUndo(QString::fromLatin1(title));
        m_iChanges = c.changes;
        Button(1, 0)->click();
        EXPECT_EQ(m_restored, (std::vector<int>{1}));
        EXPECT_EQ(m_pDock->GetEntryAmount(), c.entriesAfter);
        EXPECT_EQ(m_pDock->GetLastIndex(), c.entriesAfter - 1);
        EXPECT_FALSE(m_pDock->IsRestoring());
        std::vector<bool> only(size_t(c.entriesAfter), false);
        only[1] = true;
        EXPECT_EQ(Checked(), only);
    }

    // A restore that fails changes the selection not, and leaves no flag
    // behind that would keep the entries at the next reset.
    m_bRestoreFails = true;
    // Zero changes keep the click from saving first, so the four entries and the selection of
    // entry 1 come unchanged from the case before.
    m_iChanges = 0;
    Button(0, 0)->click();
    EXPECT_FALSE(m_pDock->IsRestoring());
    EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, false}));
    m_pDock->Reset();
    EXPECT_EQ(m_pDock->GetEntryAmount(), 0);
}

TEST_F(TimelineDock, ResetKeepsTheEntriesOnlyWhileRestoring)
{
    for (const char *title : {"T0", "T1", "T2"})
        SaveUndo(QString::fromLatin1(title));
    m_pDock->SetRestoring(true);
    m_pDock->Reset();
    EXPECT_EQ(m_pDock->GetEntryAmount(), 3);
    // The flag spares the entries but not the last index, and one Reset uses it up: the second
    // call below empties the dock. The title also drops the disk use while the last index is -1,
    // although the folders still exist, so a restore has to set the index again and then renew the
    // title.
    EXPECT_EQ(m_pDock->GetLastIndex(), -1);
    EXPECT_FALSE(m_pDock->IsRestoring());
    EXPECT_EQ(m_pDock->windowTitle(), QStringLiteral("Timeline Window - 3 Undo-Einträge(118.30 GB verfügbar)"));

    m_pDock->Reset();
    EXPECT_EQ(m_pDock->GetEntryAmount(), 0);
    EXPECT_TRUE(Frames().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_pDock->findChildren<OrvExposureLabel *>().isEmpty());
    EXPECT_TRUE(m_pDock->findChildren<QPushButton *>().isEmpty());
    EXPECT_EQ(m_pDock->windowTitle(), QStringLiteral("Timeline Window"));
    // No folder is touched.
    EXPECT_EQ(Markers(3), (QStringList{"T0", "T1", "T2"}));
}

TEST_F(TimelineDock, ClosingReportsBeforeTheDockCloses)
{
    // The spy records only signals sent after it is connected, so it has to exist before close is
    // called.
    QSignalSpy closed(m_pDock.get(), &OrvTimelineDockWidget::SigClosed);
    m_pDock->show();
    m_pDock->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(m_pDock->isVisible());
}

TEST_F(TimelineDock, EntryWithoutPixelsHasNeitherPictureNorHoverText)
{
    SaveUndo(QStringLiteral("T0"));
    ASSERT_TRUE(QDir().mkpath(Folder(1)));
    // No picture, or one whose size cannot be counted.
    m_pDock->AddItem(nullptr, 160, 120, 1, QStringLiteral("T1"), true);
    const uint16_t pixel[3] = {0, 0, 0};
    // The product of these sizes and three channels exceeds a signed 64-bit number, and the buffer
    // holds a single pixel. The size therefore has to be rejected before anything is read from it.
    m_pDock->AddItem(pixel, INT_MAX, INT_MAX, 2, QStringLiteral("T2"), true);
    // AddItem was called directly, without SaveUndo, so the level has to be raised by hand to
    // match the newest entry before the deletion.
    m_iLevel = 2;
    EXPECT_EQ(m_pDock->GetEntryAmount(), 3);
    EXPECT_EQ(Titles(), (QStringList{"T0", "T1", "T2"}));
    for (int i : {1, 2}) {
        EXPECT_TRUE(Thumbnail(i)->pixmap().isNull());
        EXPECT_TRUE(Thumbnail(i)->toolTip().isEmpty());
    }
    // Still the newest selected, and it can be deleted like any other.
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
    // Folder 2 was never created, so moving the later entries down also has to succeed when one of
    // them has no folder.
    EXPECT_TRUE(m_pDock->DeleteItem(1));
    EXPECT_EQ(Titles(), (QStringList{"T0", "T2"}));
    EXPECT_TRUE(Thumbnail(1)->toolTip().isEmpty());
}

} // namespace
