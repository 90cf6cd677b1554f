// The presets dock's gallery and preset browser: the gallery page's text,
// its file names, the gallery run through the real folder dialog with
// Escape and the cancel question, and the preset browser's pictures,
// marked tile, choice and cap.

#include "helper/options.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/postprocessing.h"
#include "tests/support/modalwindows.h"
#include "tests/app/postprocessing/presetsdockfixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <gtest/gtest.h>

#include <vector>

using presetsdockfixture::PresetsDockTest;
using presetsdockfixture::WritePreset;

class CGalleryUrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> m_Opened;

public slots:
    void Open(const QUrl &url) { m_Opened.push_back(url); }
};

namespace
{
using Page = OrvPresetsDockWidget::SGalleryPage;

Page FivePictures()
{
    Page page;
    page.title = QStringLiteral("Acutix Pro");
    page.category = QStringLiteral("Benutzer");
    page.pictureFolder = QStringLiteral("images/Benutzer/");
    page.pictures = QStringList{QStringLiteral("000_Originalbild.jpg"), QStringLiteral("001_Mein Look.jpg"),
                                QStringLiteral("002_B.jpg"), QStringLiteral("003_C.jpg"), QStringLiteral("004_D.jpg")};
    page.date = QStringLiteral("Fri Dec 18 2026");
    page.makerWebSite = QStringLiteral("https://example.org/");
    page.version = QStringLiteral("V1.19.02653");
    return page;
}

// A user preset's name as tiles and captions show it.
QString Shown(const char *name)
{
    return QCoreApplication::translate("PPPresetCategory", "user") + QLatin1Char(' ') + QString::fromUtf8(name);
}

QString Cell(const QString &name)
{
    const QString href = QStringLiteral("images/Benutzer/") + QString(name).replace(QLatin1Char(' '), QStringLiteral("%20"));
    return QStringLiteral("                <td align=\"center\"><a href=\"") + href +
           QStringLiteral("\"><img border=\"0\" src=\"") + href + QStringLiteral("\" alt=\"") + name +
           QStringLiteral("\" width=\"400\"></a>\n") + QString(20, QLatin1Char(' ')) +
           QStringLiteral("<br/> <a href=\"") + href + QStringLiteral("\">") + name.mid(4, name.size() - 8) +
           QStringLiteral("</a>\n                </td>\n");
}

TEST(PresetGalleryPage, FivePicturesMakeATableOfFourAndOneOfOne)
{
    const QString table = QStringLiteral(
        "        <table border=\"2\" bordercolor=\"#2e2e2e\" cellspacing=\"4\" align=\"center\">\n            <tr>\n");
    const QString end = QStringLiteral("            </tr>\n        </table>\n");
    const QString expected =
        QStringLiteral("<!DOCTYPE html>\n    <html>\n    <font face=\"Arial\">\n    <head>\n"
                       "        <meta charset=\"utf-8\">\n        <title>Acutix Pro - Gallery</title>\n    </head>\n\n"
                       "    <h1 align=\"center\">Acutix Pro - Gallery 'Benutzer'</h1>\n    <hr>\n\n"
                       "    <body bgcolor=\"#bebebe\">\n") +
        table + Cell(QStringLiteral("000_Originalbild.jpg")) + Cell(QStringLiteral("001_Mein Look.jpg")) +
        Cell(QStringLiteral("002_B.jpg")) + Cell(QStringLiteral("003_C.jpg")) + end + QStringLiteral("\n") + table +
        Cell(QStringLiteral("004_D.jpg")) + end +
        QStringLiteral("    </body>\n\n    <hr>\n"
                       "    <p align=\"center\">created with <a href=\"https://example.org/\">Acutix Pro "
                       "V1.19.02653</a> - Fri Dec 18 2026</p>\n\n</font>\n</html>\n");
    EXPECT_EQ(OrvPresetsDockWidget::GalleryPageText(FivePictures()).toStdString(), expected.toStdString());
}

TEST(PresetGalleryPage, CameraParagraphAndEscapedTexts)
{
    const struct
    {
        const char *model;
        int iso;
        const char *paragraph; // empty: none
    } cases[] = {
        {"", 0, ""},
        {"X", 200, "    <p align=\"center\">Kamera: ISO 200</p>\n\n"},
        {"EOS", 0, "    <p align=\"center\">Kamera: EOS</p>\n\n"},
        {"<b>EOS</b>", 100, "    <p align=\"center\">Kamera: &lt;b&gt;EOS&lt;/b&gt; - ISO 100</p>\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        Page page = FivePictures();
        page.cameraModel = QString::fromUtf8(c.model);
        page.iso = c.iso;
        const QString text = OrvPresetsDockWidget::GalleryPageText(page);
        const QString before = QStringLiteral("    <hr>\n\n");
        const qsizetype at = text.indexOf(before) + before.size();
        EXPECT_EQ(text.mid(at, text.indexOf(QStringLiteral("    <body")) - at).toStdString(), c.paragraph);
    }

    // Names that came from files: escaped in texts, encoded in addresses;
    // a site that is no web address is not linked.
    Page page = FivePictures();
    page.category = QStringLiteral("<b>K</b>");
    page.pictures = QStringList{QStringLiteral("001_a&b \"c\" #1 ä.jpg")};
    page.makerWebSite = QStringLiteral("javascript:alert(1)");
    const QString text = OrvPresetsDockWidget::GalleryPageText(page);
    EXPECT_TRUE(text.contains(QStringLiteral("Gallery '&lt;b&gt;K&lt;/b&gt;'</h1>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"images/Benutzer/001_a%26b%20%22c%22%20%231%20%C3%A4.jpg\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("alt=\"001_a&amp;b &quot;c&quot; #1 ä.jpg\"")));
    EXPECT_TRUE(text.contains(QStringLiteral(">a&amp;b &quot;c&quot; #1 ä</a>")));
    EXPECT_TRUE(text.contains(QStringLiteral("created with <a href=\"\">")));
}

TEST(PresetGalleryPage, NamesBecomeFileNamesInsideTheFolder)
{
    const struct
    {
        QString name;
        QString file;
    } cases[] = {
        {QStringLiteral("Mein Look"), QStringLiteral("Mein Look")},
        {QStringLiteral("../../etc/x"), QStringLiteral("___.._etc_x")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral(".hidden"), QStringLiteral("_hidden")},
        {QStringLiteral("<b>a\\b:c*d?e\"f|g</b>"), QStringLiteral("_b_a_b_c_d_e_f_g__b_")},
        {QStringLiteral("tab\there\n"), QStringLiteral("tab_here_")},
        {QString(), QStringLiteral("_")},
        {QString(300, QChar(0x00e4)), QString(80, QChar(0x00e4))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(OrvPresetsDockWidget::GalleryFileName(c.name), c.file);
    }
    // No half of a character pair at the cut.
    const QString pairs = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(50);
    const QString cut = OrvPresetsDockWidget::GalleryFileName(QStringLiteral("a") + pairs);
    EXPECT_EQ(cut.size(), 79);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

class PresetRunTest : public PresetsDockTest
{
protected:
    void SetUp() override
    {
        PresetsDockTest::SetUp();
        m_bPreviewAtStart = COptions::getInstance()->m_bUsePreviewBuffers;
        COptions::getInstance()->m_bUsePreviewBuffers = true;
        for (size_t i = 0; i < m_Buffer.size(); ++i)
            m_Buffer[i] = static_cast<unsigned short>(0x1234 + 0x100 * i);
        OrvPresetsDockWidget::SetMessageHook([this](QMessageBox::Icon, const QString &title, const QString &text) {
            m_Questions << title;
            m_QuestionTexts << text;
            return m_Answers.isEmpty() ? true : m_Answers.takeFirst();
        });
        for (const QString &scheme : {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")})
            QDesktopServices::setUrlHandler(scheme, &m_Urls, "Open");
    }
    void TearDown() override
    {
        for (const QString &scheme : {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")})
            QDesktopServices::unsetUrlHandler(scheme);
        OrvPresetsDockWidget::SetMessageHook({});
        COptions::getInstance()->m_bUsePreviewBuffers = m_bPreviewAtStart;
        MP_UI_SetKeyPressedMode(0);
        MP_UI_SetShowPreviewGenerationMode(0);
        PresetsDockTest::TearDown();
    }

    // One system preset and the given user preset names, the user category
    // shown; the dock is visible, so its user tiles are.
    OrvPresetsDockWidget &ShownDock(const QStringList &userNames)
    {
        System(QStringLiteral("acutixpp_v3_look.ini"), QStringLiteral("natural"));
        for (int k = 0; k < userNames.size(); ++k)
            User(QStringLiteral("acutixpp_vu_%1.ini").arg(k, 6, 10, QLatin1Char('0')), 10 + k, userNames.at(k));
        OrvPresetsDockWidget &dock = MakeDock();
        OrvPresetsDockWidget::SHost host;
        host.lastDialogPath = [this] { return Path(QStringLiteral("out")); };
        host.resultBuffer = [this](int *width, int *height) {
            ++m_iResultCalls;
            if (m_iResultCalls == m_iEscapeAt) {
                m_dEscapeTime = MP_UI_GetActualTime();
                MP_UI_SetKeyPressedMode(1);
            }
            const bool none = m_iResultCalls == m_iNullAt;
            *width = none ? 0 : 4;
            *height = none ? 0 : 3;
            return none ? nullptr : m_Buffer.data();
        };
        host.masterBuffer = [this](int *width, int *height) {
            *width = 4;
            *height = 3;
            return m_Buffer.data();
        };
        host.saveJpeg = [this](const QString &path, unsigned short *, int width, int height) {
            m_Saved << path;
            EXPECT_EQ(width, 4);
            EXPECT_EQ(height, 3);
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4;
        };
        host.togglePreviewMode = [this] {
            ++m_iToggles;
            COptions::getInstance()->m_bUsePreviewBuffers = !COptions::getInstance()->m_bUsePreviewBuffers;
        };
        host.algorithmBrowser = [this] { return &m_Browser; };
        host.makerWebSite = [] { return QStringLiteral("https://example.org/"); };
        dock.SetHost(std::move(host));
        // The main window marks the preset it computed as the current one.
        QObject::connect(&dock, qOverload<CPostProcessing *, OrvPresetGroupBox *>(&OrvPresetsDockWidget::updatePostProcessing),
                         [this, &dock](CPostProcessing *, OrvPresetGroupBox *tile) {
                             ++m_iSelections;
                             dock.resetCalculatedStates();
                             tile->m_bCalculated = true;
                         });
        dock.FilterButton(1)->click();
        dock.show();
        return dock;
    }

    // Runs the gallery into a fresh folder; returns the gallery folder.
    QString RunGallery(OrvPresetsDockWidget &dock)
    {
        const QString out = Path(QStringLiteral("out"));
        EXPECT_TRUE(QDir().mkpath(out));
        TestModal::CFileDialogAnswers folder([out](const TestModal::SDialogSeen &) { return out; });
        dock.galleryButtonClicked();
        EXPECT_EQ(folder.Seen().size(), 1u);
        const QStringList made = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(made.size(), 1);
        return made.isEmpty() ? QString() : out + QLatin1Char('/') + made.first();
    }

    static QStringList FilesBelow(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    std::vector<unsigned short> m_Buffer = std::vector<unsigned short>(4 * 3 * 3);
    OrvAlgorithmBrowser m_Browser{nullptr, QSize(800, 600)};
    CGalleryUrlRecorder m_Urls;
    QStringList m_Saved;
    QStringList m_Questions;
    QStringList m_QuestionTexts;
    QList<bool> m_Answers;
    int m_iResultCalls = 0;
    int m_iEscapeAt = -1;
    int m_iNullAt = -1;
    int m_iToggles = 0;
    int m_iSelections = 0;
    double m_dEscapeTime = 0.0;
    bool m_bPreviewAtStart = true;
};

TEST_F(PresetRunTest, GalleryWritesThePicturesAndThePageInsideItsFolder)
{
    OrvPresetsDockWidget &dock = ShownDock({QStringLiteral("A"), QStringLiteral("../../x/<b>"), QStringLiteral("C"),
                                            QStringLiteral("D")});
    dock.LabelClicked(dock.GetPresetGroupBox(3));
    const QString gallery = RunGallery(dock);

    EXPECT_TRUE(QFileInfo(gallery).fileName().startsWith(QStringLiteral("VERSION_NAME ACUTIX Gallery ")));
    const QString user = OrvPresetsDockWidget::tr("Benutzer");
    EXPECT_EQ(FilesBelow(gallery),
              (QStringList{user + QStringLiteral(".html"), QStringLiteral("images/") + user + QStringLiteral("/000_") +
                                                               OrvPresetsDockWidget::tr("Originalbild") +
                                                               QStringLiteral(".jpg"),
                           QStringLiteral("images/") + user + QStringLiteral("/001_") + Shown("A") + QStringLiteral(".jpg"),
                           QStringLiteral("images/") + user + QStringLiteral("/002_") + Shown(".._.._x__b_") +
                               QStringLiteral(".jpg"),
                           QStringLiteral("images/") + user + QStringLiteral("/003_") + Shown("C") + QStringLiteral(".jpg"),
                           QStringLiteral("images/") + user + QStringLiteral("/004_") + Shown("D") + QStringLiteral(".jpg")}));
    QFile page(gallery + QLatin1Char('/') + user + QStringLiteral(".html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    EXPECT_EQ(text.count(QStringLiteral("<td ")), 5);
    EXPECT_EQ(text.count(QStringLiteral("<table ")), 2);
    ASSERT_EQ(m_Urls.m_Opened.size(), 1);
    EXPECT_EQ(m_Urls.m_Opened[0], QUrl::fromLocalFile(page.fileName()));

    // The noted tile is selected again; the run leaves no display mode on.
    EXPECT_EQ(dock.GetSelectedPresetGroupBox(), dock.GetPresetGroupBox(3));
    EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0);
    EXPECT_TRUE(m_Questions.isEmpty());
    EXPECT_EQ(m_iToggles, 0);
}

TEST_F(PresetRunTest, EscapeAsksAndYesEndsTheGalleryWithThePicturesSoFar)
{
    const struct
    {
        bool yes;
        int pictures; // master included
    } cases[] = {{true, 4}, {false, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.yes);
        OrvPresetsDockWidget &dock = ShownDock({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                                QStringLiteral("D")});
        m_iResultCalls = 0;
        m_iEscapeAt = 3;
        m_Questions.clear();
        m_Answers = {c.yes};
        QDir(Path(QStringLiteral("out"))).removeRecursively();
        const QString gallery = RunGallery(dock);
        ASSERT_EQ(m_Questions, QStringList{OrvPresetsDockWidget::tr("Berechnung abbrechen?")});
        const QString user = OrvPresetsDockWidget::tr("Benutzer");
        EXPECT_EQ(QDir(gallery + QStringLiteral("/images/") + user).entryList(QDir::Files).size(), c.pictures);
        QFile page(gallery + QLatin1Char('/') + user + QStringLiteral(".html"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(page.readAll()).count(QStringLiteral("<td ")), c.pictures);
        EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0);
        m_pDock.reset();
        QDir(UserFolder()).removeRecursively();
        QDir().mkpath(UserFolder());
    }
}

// The run's clock stops while the question after Escape is open: the
// progress time grows by the work between the two presets around the
// question, not by the time the user took to answer.
TEST_F(PresetRunTest, TheTimeInTheCancelQuestionIsNotCounted)
{
    OrvPresetsDockWidget &dock = ShownDock({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                            QStringLiteral("D")});
    m_iEscapeAt = 3;
    float atQuestion = -1.0f;
    double answering = 0.0;
    OrvPresetsDockWidget::SetMessageHook([&](QMessageBox::Icon, const QString &title, const QString &) {
        m_Questions << title;
        atQuestion = MP_UI_GetPreviewGenerationProgressTime();
        // The user takes a while to answer "Nein".
        const double asked = MP_UI_GetActualTime();
        while (MP_UI_GetActualTime() - asked < 100.0) {
        }
        answering = MP_UI_GetActualTime() - asked;
        return false;
    });
    const QString gallery = RunGallery(dock);
    const double ended = MP_UI_GetActualTime();
    ASSERT_EQ(m_Questions, QStringList{OrvPresetsDockWidget::tr("Berechnung abbrechen?")});
    // "Nein" goes on: the master picture and all four presets.
    EXPECT_EQ(QDir(gallery + QStringLiteral("/images/") + OrvPresetsDockWidget::tr("Benutzer")).entryList(QDir::Files).size(),
              5);
    const float last = MP_UI_GetPreviewGenerationProgressTime();
    EXPECT_GE(last, atQuestion);
    // Between the third preset's picture and the end of the run, less the
    // answer (float milliseconds, hence the 1 ms allowance).
    EXPECT_LE(double(last - atQuestion), ended - m_dEscapeTime - answering + 1.0);
}

// Without a checked category button the page and its picture folder are
// named "gallery".
TEST_F(PresetRunTest, WithoutACheckedCategoryTheGalleryIsNamedGallery)
{
    OrvPresetsDockWidget &dock = ShownDock({QStringLiteral("A")});
    for (int i = 0; i < OrvPresetsDockWidget::kFilterButtonCount; ++i)
        if (dock.FilterButton(i))
            dock.FilterButton(i)->setChecked(false);
    ASSERT_TRUE(dock.GetActiveCategoryName().isEmpty());
    const QString gallery = RunGallery(dock);
    EXPECT_EQ(FilesBelow(gallery),
              (QStringList{QStringLiteral("gallery.html"),
                           QStringLiteral("images/gallery/000_") + OrvPresetsDockWidget::tr("Originalbild") +
                               QStringLiteral(".jpg"),
                           QStringLiteral("images/gallery/001_") + Shown("A") + QStringLiteral(".jpg")}));
}

TEST_F(PresetRunTest, ANullResultGivesNoGalleryPicture)
{
    OrvPresetsDockWidget &dock = ShownDock({QStringLiteral("A"), QStringLiteral("B")});
    m_iNullAt = 1;
    const QString gallery = RunGallery(dock);
    const QString user = OrvPresetsDockWidget::tr("Benutzer");
    EXPECT_EQ(QDir(gallery + QStringLiteral("/images/") + user).entryList(QDir::Files),
              (QStringList{QStringLiteral("000_") + OrvPresetsDockWidget::tr("Originalbild") + QStringLiteral(".jpg"),
                           QStringLiteral("002_") + Shown("B") + QStringLiteral(".jpg")}));
}

TEST_F(PresetRunTest, CancellingTheFolderDialogRestoresThePreviewMode)
{
    OrvPresetsDockWidget &dock = ShownDock({QStringLiteral("A")});
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    m_Answers = {true};
    {
        TestModal::CFileDialogAnswers cancel([](const TestModal::SDialogSeen &) { return QString(); });
        dock.galleryButtonClicked();
        ASSERT_EQ(cancel.Seen().size(), 1u);
        EXPECT_EQ(cancel.Seen()[0].title, OrvPresetsDockWidget::tr("Speicherpfad auswählen"));
    }
    EXPECT_EQ(m_Questions, QStringList{OrvPresetsDockWidget::tr("Vorschaumodus?")});
    EXPECT_EQ(m_iToggles, 2);
    EXPECT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    EXPECT_TRUE(m_Saved.isEmpty());
    EXPECT_TRUE(m_Urls.m_Opened.isEmpty());
}

TEST_F(PresetRunTest, BrowserShowsEveryVisiblePresetAndSelectsTheChoice)
{
    const struct
    {
        int noted;   // tile highlighted before the run, -1 none
        int chosen;  // the browser's answer
        int selected; // tile selected afterwards; -1: no selection after the last rendered one
        int toggles;
    } cases[] = {
        {3, 0, 1, 2}, {3, -1, 3, 2}, {-1, -1, -1, 2}, {2, -2, -1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.noted << " " << c.chosen);
        OrvPresetsDockWidget &dock = ShownDock({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        dock.resetLabelHighlights();
        if (c.noted >= 0)
            dock.LabelClicked(dock.GetPresetGroupBox(c.noted));
        COptions::getInstance()->m_bUsePreviewBuffers = false;
        m_iToggles = 0;
        m_iResultCalls = 0;
        m_iNullAt = 2;
        m_iSelections = 0;

        int images = 0;
        int marked = -2;
        QStringList names;
        std::vector<OrvAlgorithmBrowser::STile> tiles;
        QByteArray firstBytes;
        {
            TestModal::CShownWindows<OrvAlgorithmBrowser> answer([&](OrvAlgorithmBrowser &browser) {
                images = browser.m_iNumImages;
                names = browser.m_NameList;
                marked = browser.m_iMarkedIndex;
                for (int k = 0; k < 3; ++k)
                    tiles.push_back(browser.Tile(k));
                // The pictures are freed once the browser has closed.
                if (tiles[0].picture)
                    firstBytes = QByteArray(reinterpret_cast<const char *>(tiles[0].picture), 2);
                if (c.chosen == -2) {
                    browser.CloseControlled();
                } else {
                    browser.m_iSelectedIndex = c.chosen;
                    browser.accept();
                }
            });
            dock.presetBrowserButtonClicked();
            EXPECT_EQ(answer.Shown(), 1);
        }
        EXPECT_EQ(images, 3);
        EXPECT_EQ(names, (QStringList{Shown("A"), Shown("B"), Shown("C")}));
        EXPECT_EQ(marked, c.noted >= 1 ? c.noted - 1 : -1);
        ASSERT_EQ(tiles.size(), 3u);
        // 8-bit pictures of the result; none for a null result.
        ASSERT_NE(tiles[0].picture, nullptr);
        EXPECT_EQ(tiles[0].width, 4);
        EXPECT_EQ(firstBytes, QByteArray("\x12\x13"));
        EXPECT_EQ(tiles[1].picture, nullptr);
        EXPECT_NE(tiles[2].picture, nullptr);

        EXPECT_EQ(m_iSelections, 3 + (c.selected >= 0 ? 1 : 0));
        if (c.selected >= 0) {
            EXPECT_EQ(dock.GetSelectedPresetGroupBox(), dock.GetPresetGroupBox(c.selected));
        }
        EXPECT_EQ(m_iToggles, c.toggles);
        EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0);
        m_pDock.reset();
    }
}

// The question comes only above 100 shown presets; "Nein" renders none.
TEST_F(PresetRunTest, BrowserAsksOnlyAboveOneHundredPresets)
{
    const struct
    {
        int presets;
        bool asked;
        int images; // shown by the browser; 0 when it did not open
    } cases[] = {{100, false, 100}, {101, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.presets);
        QStringList names;
        for (int k = 0; k < c.presets; ++k)
            names << QString::number(k);
        OrvPresetsDockWidget &dock = ShownDock(names);
        m_Questions.clear();
        m_Answers = {false};
        m_iResultCalls = 0;
        int images = 0;
        {
            TestModal::CShownWindows<OrvAlgorithmBrowser> answer([&](OrvAlgorithmBrowser &browser) {
                images = browser.m_iNumImages;
                browser.reject();
            });
            dock.presetBrowserButtonClicked();
        }
        EXPECT_EQ(m_Questions.contains(OrvPresetsDockWidget::tr("Viele Bilder zur Berechnung")), c.asked);
        EXPECT_EQ(images, c.images);
        EXPECT_EQ(m_iResultCalls, c.images);
        m_pDock.reset();
        QDir(UserFolder()).removeRecursively();
        QDir().mkpath(UserFolder());
    }
}

TEST_F(PresetRunTest, BrowserAsksAboveOneHundredAndTakesAtMost512Presets)
{
    QStringList names;
    for (int k = 0; k < 513; ++k)
        names << QString::number(k);
    OrvPresetsDockWidget &dock = ShownDock(names);
    m_Answers = {true};
    int images = 0;
    QString last;
    {
        TestModal::CShownWindows<OrvAlgorithmBrowser> answer([&](OrvAlgorithmBrowser &browser) {
            images = browser.m_iNumImages;
            last = browser.m_NameList.value(browser.m_NameList.size() - 1);
            browser.reject();
        });
        dock.presetBrowserButtonClicked();
    }
    EXPECT_EQ(m_Questions, QStringList{OrvPresetsDockWidget::tr("Viele Bilder zur Berechnung")});
    EXPECT_EQ(images, 512);
    EXPECT_EQ(last, Shown("511"));
    EXPECT_EQ(m_iResultCalls, 512);

    // No visible preset: only the notice.
    m_Questions.clear();
    dock.hide();
    dock.presetBrowserButtonClicked();
    EXPECT_EQ(m_Questions, QStringList{OrvPresetsDockWidget::tr("Leere Auswahl")});
}
} // namespace

#include "test_presetgallery.moc"
