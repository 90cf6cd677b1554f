// Creating an exposure series from the result through the window: the real
// count box, save dialog and replace question driven as the user answers
// them, the files read back, and the written series handed to the external
// editor when the user wants it.

#include "helper/options.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/tools/orvstatistic.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/frame/GUI_LineEdit.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/export/exposureseries_export.h"
#include "model/imagefile/imagefile_progress.h"
#include "model/postprocessing.h"
#include "tests/app/mainwindow/fakeprogram.h"
#include "tests/model/imagefixtures.h"
#include "tests/app/mainwindow/documentfixture.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/messageboxes.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

using namespace seriesfixtures;

namespace {

constexpr int kSeriesWidth = 600;
constexpr int kSeriesHeight = 500;

// Answers the windows the series shows, in turn, as the user does: a message
// box by the text of the button to press, the save dialog by the name typed
// and the filter picked (an empty name cancels). The progress window's
// continue button, shown after a failure, is pressed. Records what it saw.
class CUserAnswers
{
public:
    struct SAnswer
    {
        QString button; // a message box: the button's text
        QString name;   // the save dialog: the name typed (empty: cancel)
        QString filter; // the save dialog: the filter picked (empty: as shown)
    };
    struct SSeen
    {
        QString kind; // "box" or "dialog"
        QString text; // box: text + "|" + informative text; dialog: title
        QStringList buttons;
        QString folder, proposedName, filter;
    };

    explicit CUserAnswers(std::deque<SAnswer> answers) : m_Answers(std::move(answers))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { Look(); });
        m_Timer.start(10);
    }
    const std::vector<SSeen> &Seen() const { return m_Seen; }
    bool ContinuePressed() const { return m_bContinued; }
    bool AllAnswered() const { return m_Answers.empty(); }

private:
    void Look()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto *window = qobject_cast<OrvProgressWindow *>(widget)) {
                if (window->ContinueButton() && window->ContinueButton()->isVisible()) {
                    m_bContinued = true;
                    window->ContinueButton()->click();
                }
                continue;
            }
            if (auto *dialog = qobject_cast<QFileDialog *>(widget)) {
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                m_Seen.push_back({QStringLiteral("dialog"), dialog->windowTitle(), {},
                                  dialog->directory().absolutePath(), name ? name->text() : QString(),
                                  dialog->selectedNameFilter()});
                const SAnswer answer = Next();
                if (answer.name.isEmpty() || !name) {
                    dialog->reject();
                    return;
                }
                if (!answer.filter.isEmpty()) {
                    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                    const int index = types ? types->findText(answer.filter) : -1;
                    if (index >= 0) {
                        types->setCurrentIndex(index);
                        emit types->activated(index);
                    }
                }
                name->setText(answer.name);
                static_cast<QDialog *>(dialog)->accept();
                return;
            }
            if (auto *box = qobject_cast<QMessageBox *>(widget)) {
                SSeen seen{QStringLiteral("box"), box->text() + QLatin1Char('|') + box->informativeText(),
                           {},
                           {},
                           {},
                           {}};
                for (QAbstractButton *button : box->buttons())
                    seen.buttons << button->text();
                m_Seen.push_back(seen);
                const SAnswer answer = Next();
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text() == answer.button) {
                        button->click();
                        return;
                    }
                }
                ADD_FAILURE() << "no button " << answer.button.toStdString();
                box->reject();
                return;
            }
        }
    }
    SAnswer Next()
    {
        if (m_Answers.empty()) {
            ADD_FAILURE() << "a window more than expected";
            return {};
        }
        SAnswer answer = m_Answers.front();
        m_Answers.pop_front();
        return answer;
    }

    std::deque<SAnswer> m_Answers;
    std::vector<SSeen> m_Seen;
    QTimer m_Timer;
    bool m_bContinued = false;
};

class ExposureSeriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Folder.isValid());
        m_bPreviewFlag = COptions::getInstance()->m_bUsePreviewBuffers;
        m_fScaling = MP_UI_GetPreviewScalingFactor();
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    void TearDown() override
    {
        OrvMainWindow::SetImageWriteFault(nullptr);
        m_pWindow.reset();
        COptions::getInstance()->m_bUsePreviewBuffers = m_bPreviewFlag;
        MP_UI_SetPreviewScalingFactor(m_fScaling);
    }

    // A one-picture document in the post-processing view, in preview mode
    // at half size.
    void OpenDocument()
    {
        ASSERT_NE(documentfixture::SetOnePictureSeries(*m_pWindow, kSeriesWidth, kSeriesHeight,
                                                       QStringLiteral("IMG_0001.jpg")),
                  nullptr);
        ASSERT_TRUE(documentfixture::UseInstalledPreset(*m_pWindow, m_Preset));
        m_pWindow->UpdateActionStates();
        documentfixture::Compute(*m_pWindow, true, 0.5f);
    }

    // The full-size result, the preview mode left as found.
    std::vector<unsigned short> FullResult()
    {
        m_pWindow->previewModeToggled(false);
        int w = 0, h = 0;
        const unsigned short *buffer = m_pWindow->GetActualResultBuffer(&w, &h);
        std::vector<unsigned short> copy;
        if (buffer && w == kSeriesWidth && h == kSeriesHeight)
            copy.assign(buffer, buffer + size_t(w) * h * 3);
        m_pWindow->previewModeToggled(true);
        return copy;
    }

    QStringList Files() const { return QDir(m_Folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // Every pixel of the file is the curve of exponent e of the result, in
    // the file's depth.
    static void ExpectCurveOf(const QString &file, const std::vector<unsigned short> &result, float e, bool eightBit)
    {
        SCOPED_TRACE(file.toStdString());
        BitmapPtr saved = LoadBitmap(file);
        ASSERT_TRUE(saved);
        ASSERT_EQ(int(FreeImage_GetWidth(saved.get())), kSeriesWidth);
        ASSERT_EQ(int(FreeImage_GetHeight(saved.get())), kSeriesHeight);
        ASSERT_EQ(FreeImage_GetImageType(saved.get()), eightBit ? FIT_BITMAP : FIT_RGB16);
        std::vector<unsigned short> table;
        ExposureSeriesExport::FillCurveTable(e, table);
        int wrong = 0;
        for (int y = 0; y < kSeriesHeight; ++y) {
            const BYTE *line = FreeImage_GetScanLine(saved.get(), kSeriesHeight - 1 - y);
            for (int x = 0; x < kSeriesWidth; ++x) {
                const unsigned short *p = result.data() + (size_t(y) * kSeriesWidth + x) * 3;
                for (int c = 0; c < 3; ++c) {
                    const unsigned expected = table[p[c]];
                    unsigned got = 0;
                    if (eightBit) {
                        const int channel[3] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE};
                        got = line[x * 3 + channel[c]];
                        wrong += got != (expected >> 8);
                    } else {
                        const auto *q = reinterpret_cast<const unsigned short *>(line) + x * 3;
                        got = q[c];
                        wrong += got != expected;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    CTemporaryHome m_Home;
    QTemporaryDir m_Folder;
    CPostProcessing m_Preset;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    bool m_bPreviewFlag = true;
    float m_fScaling = 1.0f;
};

const QString kThree = QStringLiteral("Drei (-2, 0 EV, +2)");
const QString kFive = QStringLiteral("Fünf (-2 .. 0 EV .. +2)");
const QString kNine = QStringLiteral("Neun (-4 .. 0 EV .. +4)");
// The last question, after the series was written: not into the editor.
const CUserAnswers::SAnswer kNotOpened{QStringLiteral("Nein"), {}, {}};

TEST_F(ExposureSeriesTest, TheActionIsEnabledOnlyWithADocument)
{
    EXPECT_FALSE(m_pWindow->m_pCreateExposureSeriesAct->isEnabled());
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    EXPECT_TRUE(m_pWindow->m_pCreateExposureSeriesAct->isEnabled());
}

// The menu's action, "Drei", the folder and name typed in the dialog: three
// 8-bit files of the full-size result, the chosen name itself not written,
// the preview mode on again afterwards.
TEST_F(ExposureSeriesTest, ThreeImagesFromTheMenuAreWrittenAtFullSize)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    const std::vector<unsigned short> result = FullResult();
    ASSERT_FALSE(result.empty());
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(QString());
    CIniFile remembered;
    remembered.SetValue(QStringLiteral("lastDialogPath"), m_Folder.path());
    ASSERT_TRUE(remembered.Write(m_Home.UserFolder() + QStringLiteral("lastsaveformat.ini")));

    CUserAnswers user(
        {{kThree, {}, {}}, {{}, QStringLiteral("bild.tif"), QStringLiteral("TIF 8-Bit (*.tif *.tiff)")}, kNotOpened});
    m_pWindow->m_pCreateExposureSeriesAct->trigger();

    EXPECT_TRUE(user.AllAnswered());
    ASSERT_EQ(user.Seen().size(), 3u);
    EXPECT_EQ(user.Seen()[0].text, QStringLiteral("Belichtungsreihe erzeugen|Wie viele Belichtungen soll die "
                                                  "Belichtungsreihe beinhalten?"));
    QStringList buttons = user.Seen()[0].buttons;
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Abbrechen"), kThree, kFive, kNine}));
    EXPECT_EQ(user.Seen()[1].text, QStringLiteral("Belichtungsreihe exportieren"));
    EXPECT_EQ(user.Seen()[1].folder, m_Folder.path());
    EXPECT_EQ(user.Seen()[1].proposedName, QStringLiteral("IMG_0001"));
    // Each type lists the photographer's TIFF files of either ending.
    EXPECT_EQ(user.Seen()[1].filter, QStringLiteral("TIFF 16-Bit (*.tiff *.tif)"));
    EXPECT_EQ(user.Seen()[2].text,
              QStringLiteral("Soll die erzeugte Belichtungsreihe in Ihrem externen Editor geöffnet werden?|"));
    EXPECT_EQ(user.Seen()[2].buttons, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));

    EXPECT_EQ(Files(), (QStringList{QStringLiteral("bild_01.tif"), QStringLiteral("bild_02.tif"),
                                    QStringLiteral("bild_03.tif")}));
    const float exponents[] = {4.0f, 1.0f, 0.25f};
    for (int k = 0; k < 3; ++k)
        ExpectCurveOf(m_Folder.filePath(QStringLiteral("bild_%1.tif").arg(k + 1, 2, 10, QLatin1Char('0'))), result,
                      exponents[k], true);
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
    int w = 0, h = 0;
    m_pWindow->GetActualResultBuffer(&w, &h);
    EXPECT_EQ(w, kSeriesWidth / 2);
    CIniFile settings;
    settings.Read(m_Home.UserFolder() + QStringLiteral("lastsaveformat.ini"));
    EXPECT_EQ(settings.Value(QStringLiteral("lastDialogPath")).toString(), m_Folder.path());
}

// Each image of the series keeps the photo's camera data and its colour
// profile, in either TIFF type.
TEST_F(ExposureSeriesTest, EveryImageKeepsTheMastersExifAndProfile)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    QTemporaryDir photos;
    const QString master = photos.filePath(QStringLiteral("IMG_0001.jpg"));
    ASSERT_TRUE(WriteCameraJpeg(master, kSeriesWidth, kSeriesHeight));
    m_pWindow->m_pExposureSeries->m_pMaster->m_sFilePath = master;
    for (const char *name : {"bild.tif", "bild.tiff"}) {
        SCOPED_TRACE(name);
        CUserAnswers user({{kThree, {}, {}}, kNotOpened});
        m_pWindow->createExposureSeries(m_Folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(user.AllAnswered());
        const QStringList files = Files();
        ASSERT_EQ(files.size(), 3);
        for (const QString &file : files) {
            SCOPED_TRACE(file.toStdString());
            const QString path = m_Folder.filePath(file);
            BitmapPtr written(LoadFreeImageFile(FIF_TIFF, path, FIF_LOAD_NOPIXELS, {}));
            ASSERT_TRUE(written);
            FITAG *maker = nullptr;
            ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, written.get(), "Make", &maker) && maker);
            EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(maker)), "TestCam");
            EXPECT_EQ(StoredProfile(path), MakeTestProfile());
            QFile::remove(path);
        }
    }
}

// Each image of a series stands for its own exposure: -2 EV a quarter of
// the photo's time, +2 EV four times it, in the EXIF block of a JPEG as in
// the tags of a TIFF.
TEST_F(ExposureSeriesTest, EveryImageCarriesItsOwnExposureTime)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    QTemporaryDir photos;
    const QString master = photos.filePath(QStringLiteral("IMG_0001.jpg"));
    {
        FIBITMAP *bitmap = MakeMarkedBitmap(kSeriesWidth, kSeriesHeight);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(AttachExifBlock(bitmap, MakeExifBlock({{0, 0x010F, 2, {}, "TestCam"},
                                                           {1, 0x829A, 5, {2, 5}, {}},
                                                           {1, 0x8827, 3, {200}, {}}})));
        ASSERT_TRUE(FreeImage_Save(FIF_JPEG, bitmap, QFile::encodeName(master).constData(), 0));
        FreeImage_Unload(bitmap);
    }
    CExposure *photo = m_pWindow->m_pExposureSeries->m_pMaster;
    photo->m_sFilePath = master;
    photo->LoadExif();
    ASSERT_FLOAT_EQ(photo->m_fExposureTime, 0.4f);
    const float seconds[] = {0.1f, 0.4f, 1.6f};
    for (const char *name : {"bild.jpg", "bild.tif"}) {
        SCOPED_TRACE(name);
        CUserAnswers user({{kThree, {}, {}}, kNotOpened});
        m_pWindow->createExposureSeries(m_Folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(user.AllAnswered());
        const QStringList files = Files();
        ASSERT_EQ(files.size(), 3);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(files[k].toStdString());
            CExposure read;
            read.SetFilePath(m_Folder.filePath(files[k]));
            read.GetExif();
            EXPECT_EQ(read.m_sCameraMaker, QStringLiteral("TestCam"));
            EXPECT_FLOAT_EQ(read.m_fExposureTime, seconds[k]);
            EXPECT_EQ(read.m_iISOSpeedRatings, 200);
            QFile::remove(m_Folder.filePath(files[k]));
        }
    }
}

// The ending comes from the file name; a name without one of the dialog's
// types gets the chosen filter's.
TEST_F(ExposureSeriesTest, NamesTypedInTheDialogGiveTheseFiles)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(m_Folder.path());
    struct SCase
    {
        const char *typed;
        const char *filter;
        const char *first; // the first of three files; "" for none
    };
    const SCase cases[] = {
        {"bild.tif", "TIFF 16-Bit (*.tiff *.tif)", "bild_01.tif"},
        {"bild.tiff", "TIF 8-Bit (*.tif *.tiff)", "bild_01.tiff"},
        {"bild", "TIF 8-Bit (*.tif *.tiff)", "bild_01.tif"},
        {"bild.", "TIFF 16-Bit (*.tiff *.tif)", "bild_01.tiff"},
        {"my.photo", "TIFF 16-Bit (*.tiff *.tif)", "my.photo_01.tiff"},
        {"a.b.c.tif", "TIFF 16-Bit (*.tiff *.tif)", "a.b.c_01.tif"},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.typed);
        CUserAnswers user(
            {{kThree, {}, {}}, {{}, QString::fromUtf8(c.typed), QString::fromUtf8(c.filter)}, kNotOpened});
        m_pWindow->createExposureSeries();
        EXPECT_TRUE(user.AllAnswered());
        const QStringList files = Files();
        ASSERT_EQ(files.size(), 3) << files.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(files.first().toStdString(), c.first);
        BitmapPtr first = LoadBitmap(m_Folder.filePath(files.first()));
        ASSERT_TRUE(first);
        EXPECT_EQ(FreeImage_GetBPP(first.get()), files.first().endsWith(QLatin1String(".tif")) ? 24u : 48u);
        for (const QString &file : files)
            QFile::remove(m_Folder.filePath(file));
    }
}

TEST_F(ExposureSeriesTest, NameWithoutEndingInADottedFolderTakesTheFiltersEnding)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    const std::vector<unsigned short> result = FullResult();
    const QString folder = m_Folder.filePath(QStringLiteral("my.photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(folder);

    CUserAnswers user({{kNine, {}, {}}, {{}, QStringLiteral("bild"), {}}, kNotOpened});
    m_pWindow->createExposureSeries();

    EXPECT_TRUE(user.AllAnswered());
    QStringList expected;
    for (int k = 1; k <= 9; ++k)
        expected << QStringLiteral("bild_%1.tiff").arg(k, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), expected);
    ExpectCurveOf(folder + QStringLiteral("/bild_09.tiff"), result, 0.0625f, false);
    ExpectCurveOf(folder + QStringLiteral("/bild_01.tiff"), result, 16.0f, false);
    // The options' results folder is not replaced by a remembered one.
    EXPECT_FALSE(QFileInfo::exists(m_Home.UserFolder() + QStringLiteral("lastsaveformat.ini")));
}

TEST_F(ExposureSeriesTest, CancellingWritesNothingAndLeavesThePreviewAlone)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(m_Folder.path());
    {
        CUserAnswers user({{QStringLiteral("Abbrechen"), {}, {}}});
        m_pWindow->createExposureSeries();
        EXPECT_TRUE(user.AllAnswered());
        EXPECT_EQ(user.Seen().size(), 1u);
    }
    {
        CUserAnswers user({{kFive, {}, {}}, {{}, {}, {}}});
        m_pWindow->createExposureSeries();
        EXPECT_TRUE(user.AllAnswered());
    }
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
}

// Files of the series that exist already: one question for all of them;
// "Nein" writes nothing, "Ja" replaces them.
TEST_F(ExposureSeriesTest, ExistingFilesAreReplacedOnlyAfterOneQuestion)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    const QString path = m_Folder.filePath(QStringLiteral("a.b.tiff"));
    const QString second = m_Folder.filePath(QStringLiteral("a.b_02.tiff"));
    const QString third = m_Folder.filePath(QStringLiteral("a.b_03.tiff"));
    for (const QString &file : {second, third}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    struct SCase
    {
        const char *answer;
        int files;
    };
    for (const SCase c : {SCase{"Nein", 2}, SCase{"Ja", 5}}) {
        SCOPED_TRACE(c.answer);
        std::deque<CUserAnswers::SAnswer> answers{{kFive, {}, {}}, {QString::fromUtf8(c.answer), {}, {}}};
        // Only a written series is offered to the editor.
        if (c.files == 5)
            answers.push_back(kNotOpened);
        CUserAnswers user(answers);
        m_pWindow->createExposureSeries(path);
        EXPECT_TRUE(user.AllAnswered());
        ASSERT_EQ(user.Seen().size(), answers.size());
        EXPECT_TRUE(user.Seen()[1].text.contains(second)) << user.Seen()[1].text.toStdString();
        EXPECT_TRUE(user.Seen()[1].text.contains(third));
        EXPECT_EQ(Files().size(), c.files);
        EXPECT_EQ(ReadBytes(second) == "old", c.files == 2);
    }
}

// A file of the series that cannot be written: the failure is shown, no
// file of the series is left (neither complete nor staged), and a file that
// was there stays as it was.
TEST_F(ExposureSeriesTest, AFailedWriteLeavesNothingHalfWritten)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    const QString first = m_Folder.filePath(QStringLiteral("bild_01.tiff"));
    {
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    static int writes = 0;
    writes = 0;
    // The third file's write fails as on a full disk.
    OrvMainWindow::SetImageWriteFault([](const QString &, const QString &) { return ++writes == 3; });
    CUserAnswers user({{kFive, {}, {}}, {QStringLiteral("Ja"), {}, {}}});
    m_pWindow->createExposureSeries(m_Folder.filePath(QStringLiteral("bild.tiff")));

    EXPECT_TRUE(user.AllAnswered());
    EXPECT_TRUE(user.ContinuePressed()) << "the failure should hold the progress window open";
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("bild_01.tiff")});
    EXPECT_EQ(ReadBytes(first), QByteArray("old"));
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
}

// "Ja" to the last question starts the options' chosen external program with
// every file of the series in order, one argument each, names with blanks
// kept whole; "Nein" starts nothing.
TEST_F(ExposureSeriesTest, TheWrittenSeriesOpensInTheExternalEditorOnlyAfterJa)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    QTemporaryDir programs;
    ASSERT_TRUE(programs.isValid());
    CFakeProgram editor(programs.path(), QStringLiteral("editor"), QStringLiteral("editor"));
    OrvOptionsWindow &options = *m_pWindow->m_pOptionsWindow;
    options.m_pExternalLineEdit[1]->setText(editor.Path());
    options.SetExternalCheckboxByIndex(1);

    const QString declined = m_Folder.filePath(QStringLiteral("declined/bild.tiff"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(declined).path()));
    {
        CUserAnswers user({{kThree, {}, {}}, kNotOpened});
        m_pWindow->createExposureSeries(declined);
        EXPECT_TRUE(user.AllAnswered());
    }
    const auto handedOn = [this] {
        return m_pWindow->m_pOrvStatistic->Value(QStringLiteral("m_iExposureSeriesExported"));
    };
    EXPECT_EQ(handedOn(), 0);
    const QString folder = m_Folder.filePath(QStringLiteral("Meine Reihe"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        CUserAnswers user({{kFive, {}, {}}, {QStringLiteral("Ja"), {}, {}}});
        m_pWindow->createExposureSeries(folder + QStringLiteral("/Abend am See.tiff"));
        EXPECT_TRUE(user.AllAnswered());
    }
    EXPECT_EQ(handedOn(), 1);
    QStringList expected;
    for (int k = 1; k <= 5; ++k)
        expected << QDir::toNativeSeparators(folder + QStringLiteral("/Abend am See_%1.tiff").arg(k, 2, 10, QLatin1Char('0')));
    const QList<QStringList> calls = editor.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first(), expected);
    for (const QString &file : expected)
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
}

// No external editor in the options: "Ja" brings a warning that says where
// one is chosen, not a start failure without a program name.
TEST_F(ExposureSeriesTest, JaWithoutAnEditorSaysWhereToChooseOne)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    OrvOptionsWindow &options = *m_pWindow->m_pOptionsWindow;
    options.m_pExternalLineEdit[0]->setText(QString());
    options.SetExternalCheckboxByIndex(0);
    CUserAnswers user({{kThree, {}, {}}, {QStringLiteral("Ja"), {}, {}}, {QStringLiteral("Ok"), {}, {}}});
    m_pWindow->createExposureSeries(m_Folder.filePath(QStringLiteral("bild.tiff")));
    EXPECT_TRUE(user.AllAnswered());
    ASSERT_EQ(user.Seen().size(), 3u);
    EXPECT_EQ(user.Seen()[2].text, QStringLiteral("Es ist kein externes Programm eingestellt. Wählen Sie eines unter "
                                                  "Einstellungen > Export > Externe Programme.|"));
    EXPECT_EQ(Files().size(), 3);
}

// The count box is named after what it does and lies wholly on the screen's
// work area, also on a screen too low for its usual place near the top
// (the offscreen screen is 600 pixels high).
TEST_F(ExposureSeriesTest, TheCountBoxIsNamedAndStaysOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.height(), 860);
    QRect frame;
    QString title;
    const TestMessageBoxes::CMessageBoxAnswerer answerer(
        [&frame, &title](QMessageBox *box) {
            frame = box->frameGeometry();
            title = box->windowTitle();
            TestMessageBoxes::ClickButton(box, QStringLiteral("Abbrechen"));
        },
        TestMessageBoxes::CMessageBoxAnswerer::eFirst);
    m_pWindow->createExposureSeries(m_Folder.filePath(QStringLiteral("bild.tiff")));
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                           << frame.height();
    EXPECT_EQ(title.toStdString(), "Belichtungsreihe erzeugen");
    EXPECT_TRUE(Files().isEmpty());
}

} // namespace
