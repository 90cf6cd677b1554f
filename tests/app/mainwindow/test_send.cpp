// Sending the result through the window's slots, with a fake external
// program (a small script made here that records its arguments) started by
// the real startExternalProgram: the file written and the name the program
// gets, the private export folder, names next to the source picture, the
// family products, filter-plug-in mode, failed writes, and which send
// actions are enabled.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "helper/options.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/tools/orvstatistic.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/stagedfile.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/app/mainwindow/fakeprogram.h"
#include "tests/model/imagefixtures.h"
#include "tests/app/mainwindow/documentfixture.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace seriesfixtures;

namespace {

constexpr int kSentWidth = 120;
constexpr int kSentHeight = 100;

// Every message box shown modally: its title, text and icon; answered with
// its first button, as a user would close it.
class CBoxRecorder : public QObject
{
public:
    struct SBox
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    CBoxRecorder() { qApp->installEventFilter(this); }
    ~CBoxRecorder() override { qApp->removeEventFilter(this); }
    QList<SBox> Take()
    {
        QList<SBox> boxes = m_Boxes;
        m_Boxes.clear();
        return boxes;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                m_Boxes.push_back({box->windowTitle(), box->text(), box->icon()});
                QMetaObject::invokeMethod(
                    box, [box] { box->buttons().isEmpty() ? box->reject() : box->buttons().front()->click(); },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<SBox> m_Boxes;
};

struct SBitmapDeleter
{
    void operator()(FIBITMAP *bitmap) const
    {
        if (bitmap)
            FreeImage_Unload(bitmap);
    }
};

// Width of the picture in a file, 0 when it is none.
int PictureWidth(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.constData(), 0);
    if (format == FIF_UNKNOWN)
        return 0;
    BitmapPtr bitmap(FreeImage_Load(format, name.constData(), 0));
    return bitmap ? int(FreeImage_GetWidth(bitmap.get())) : 0;
}

class SendResultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Programs.isValid());
        ASSERT_TRUE(m_Source.isValid());
        m_bPreviewFlag = COptions::getInstance()->m_bUsePreviewBuffers;
        m_fScaling = MP_UI_GetPreviewScalingFactor();
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
        COptions::getInstance()->m_bUsePreviewBuffers = false;
    }

    void TearDown() override
    {
        OrvMainWindow::SetImageWriteFault(nullptr);
        m_pWindow.reset();
        COptions::getInstance()->m_bUsePreviewBuffers = m_bPreviewFlag;
        MP_UI_SetPreviewScalingFactor(m_fScaling);
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
    }

    void MakeWindow()
    {
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    // A one-picture document loaded from fileName in the source folder, in
    // the post-processing view with an installed preset, computed at full
    // size; with preview, in preview mode at half size.
    void OpenDocument(const QString &fileName, bool preview = false)
    {
        if (!m_pWindow)
            MakeWindow();
        ASSERT_NE(documentfixture::SetOnePictureSeries(*m_pWindow, kSentWidth, kSentHeight, fileName,
                                                       m_Source.filePath(fileName)),
                  nullptr);
        ASSERT_TRUE(documentfixture::UseInstalledPreset(*m_pWindow, m_Preset));
        documentfixture::Compute(*m_pWindow, preview, preview ? 0.5f : 1.0f);
        int w = 0, h = 0;
        ASSERT_NE(m_pWindow->GetActualResultBuffer(&w, &h), nullptr);
        m_pWindow->UpdateActionStates();
    }

    OrvOptionsWindow &Options() { return *m_pWindow->m_pOptionsWindow; }
    void SetExternal(int entry, const QString &program)
    {
        Options().m_pExternalLineEdit[entry]->setText(program);
        Options().SetExternalCheckboxByIndex(static_cast<unsigned int>(entry));
    }
    // Sending into the export folder in the given format.
    void SendToExportFolder(int format = 2)
    {
        Options().m_pExportOriginalPathCheckBox->setChecked(false);
        Options().m_pExportFormatComboBox->setCurrentIndex(format);
    }
    QString ExportFolder() const { return m_Home.UserFolder() + QStringLiteral("AcutixExport/"); }
    QStringList Pictures(const QString &folder) const
    {
        return QDir(folder).entryList({QStringLiteral("*.tif*"), QStringLiteral("*.jp*"), QStringLiteral("*.ppm")},
                                      QDir::Files, QDir::Name);
    }

    CTemporaryHome m_Home;
    QTemporaryDir m_Programs;
    QTemporaryDir m_Source;
    CPostProcessing m_Preset;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    CBoxRecorder m_Boxes;
    bool m_bPreviewFlag = true;
    float m_fScaling = 1.0f;
    int m_iAskForSave = 1;
};

// Names with blanks, quotes and shell characters reach the program as they
// are, and nothing of them is run.
TEST_F(SendResultTest, TheProgramGetsTheWrittenFileUnchanged)
{
    struct SCase
    {
        const char *document;
        const char *programFolder;
    };
    const SCase cases[] = {
        {"IMG_0001.jpg", "editor"},
        {"my photo 'best' \"one\".jpg", "fake editor's $HOME"},
        {"$(touch pwned); `touch pwned2` & x|y > z.jpg", "a;b && touch pwned3"},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.document);
        m_pWindow.reset();
        QDir(ExportFolder()).removeRecursively();
        const QString document = QString::fromUtf8(c.document);
        ASSERT_NO_FATAL_FAILURE(OpenDocument(document));
        CFakeProgram program(m_Programs.path(), QString::fromUtf8(c.programFolder), QStringLiteral("run me"));
        SetExternal(0, program.Path());
        SendToExportFolder();

        m_pWindow->sendResultImageTo();

        const QString expected = ExportFolder() + QFileInfo(document).completeBaseName() + QStringLiteral(".tiff");
        const QList<QStringList> calls = program.WaitForCalls(1);
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0], QStringList{expected});
        EXPECT_EQ(PictureWidth(expected), kSentWidth);
        EXPECT_TRUE(m_Boxes.Take().isEmpty());
    }
    for (const char *pwned : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QString::fromLatin1(pwned))));
        EXPECT_FALSE(QFileInfo::exists(m_Programs.filePath(QString::fromLatin1(pwned))));
    }
}

// The export folder keeps only the last sending: the files it sent go, a
// file someone else put there stays, and it is readable by its owner only.
TEST_F(SendResultTest, TheExportFolderDeletesOnlyItsOwnFiles)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
    CFakeProgram program(m_Programs.path(), QStringLiteral("editor"), QStringLiteral("editor"));
    SetExternal(0, program.Path());
    SendToExportFolder(1);
    m_pWindow->sendResultImageTo();
    ASSERT_EQ(program.WaitForCalls(1).size(), 1);
    EXPECT_EQ(Pictures(ExportFolder()), QStringList{QStringLiteral("IMG_0001.jpg")});
    EXPECT_EQ(QFileInfo(ExportFolder().chopped(1)).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());

    QFile foreign(ExportFolder() + QStringLiteral("theirs.tif"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not ours");
    foreign.close();
    SendToExportFolder(0);
    m_pWindow->sendResultImageTo();
    ASSERT_EQ(program.WaitForCalls(2).size(), 2);
    EXPECT_EQ(Pictures(ExportFolder()), (QStringList{QStringLiteral("IMG_0001.tif"), QStringLiteral("theirs.tif")}));
}

// A link in the export folder's place is refused: nothing in the folder it
// points to is deleted or written, and nothing is started.
TEST_F(SendResultTest, ALinkedExportFolderIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
    QTemporaryDir victim;
    ASSERT_TRUE(victim.isValid());
    QFile photo(victim.filePath(QStringLiteral("holiday.jpg")));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write("victim");
    photo.close();
    QDir().mkpath(m_Home.UserFolder());
    ASSERT_TRUE(QFile::link(victim.path(), ExportFolder().chopped(1)));
    CFakeProgram program(m_Programs.path(), QStringLiteral("editor"), QStringLiteral("editor"));
    SetExternal(0, program.Path());
    SendToExportFolder();

    EXPECT_FALSE(m_pWindow->saveResultImageAndSendTo(program.Path(), false, QStringLiteral(".tiff")));

    const QList<CBoxRecorder::SBox> boxes = m_Boxes.Take();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(QDir(victim.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("holiday.jpg")});
    EXPECT_TRUE(program.Calls().isEmpty());
}

// Next to the source picture: prefix, default suffix and format; a second
// sending adds the time instead of writing over the first file.
TEST_F(SendResultTest, NextToTheSourceWithPrefixAndThenATimeStamp)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_1.CR2")));
    CFakeProgram program(m_Programs.path(), QStringLiteral("editor"), QStringLiteral("editor"));
    SetExternal(0, program.Path());
    Options().m_pExportOriginalPathCheckBox->setChecked(true);
    Options().m_pExportFormatComboBox->setCurrentIndex(2);
    Options().m_pExportPrefixLineEdit->setText(QStringLiteral("web"));
    Options().m_pExportSuffixLineEdit->setText(QStringLiteral("Acutix"));

    m_pWindow->sendResultImageTo();
    const QString first = m_Source.filePath(QStringLiteral("web_IMG_1_Acutix.tiff"));
    ASSERT_EQ(program.WaitForCalls(1).size(), 1);
    EXPECT_EQ(program.Calls()[0], QStringList{first});
    const QDateTime written = QFileInfo(first).lastModified();

    m_pWindow->sendResultImageTo();
    const QList<QStringList> calls = program.WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2);
    const QRegularExpression stamped(QStringLiteral("^web_IMG_1_Acutix_\\d{8}_\\d{6}\\.tiff$"));
    const QStringList second = calls[0] == QStringList{first} ? calls[1] : calls[0];
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(stamped.match(QFileInfo(second[0]).fileName()).hasMatch()) << second[0].toStdString();
    EXPECT_EQ(QFileInfo(second[0]).absolutePath(), m_Source.path());
    EXPECT_EQ(QFileInfo(first).lastModified(), written);
    EXPECT_FALSE(QFileInfo::exists(ExportFolder()));
}

// A write that fails hands nothing over: no program, no list entry left to
// a file that is not there; the error stays on screen.
TEST_F(SendResultTest, AFailedWriteStartsNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
    CFakeProgram program(m_Programs.path(), QStringLiteral("editor"), QStringLiteral("editor"));
    SetExternal(0, program.Path());
    SendToExportFolder();

    {
        OrvMainWindow::SetImageWriteFault([](const QString &, const QString &) { return true; });
        CContinuePresser presser;
        EXPECT_FALSE(m_pWindow->saveResultImageAndSendTo(program.Path(), false, QStringLiteral(".tiff")));
        OrvMainWindow::SetImageWriteFault(nullptr);
        EXPECT_FALSE(presser.Log().isEmpty()) << "the failure should stay on screen";
    }
    {
        // The list of sent files cannot be saved (a full disk).
        const auto full = CStagedFileFault::DiskFull(0);
        EXPECT_FALSE(m_pWindow->saveResultImageAndSendTo(program.Path(), false, QStringLiteral(".tiff")));
        const QList<CBoxRecorder::SBox> boxes = m_Boxes.Take();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    }
    EXPECT_TRUE(Pictures(ExportFolder()).isEmpty());
    const auto sent = [this] { return m_pWindow->m_pOrvStatistic->Value(QStringLiteral("m_iImagesExported")); };
    EXPECT_EQ(sent(), 0);

    // The one start the program sees is the sending that worked, and only
    // it is counted.
    EXPECT_TRUE(m_pWindow->saveResultImageAndSendTo(program.Path(), false, QStringLiteral(".tiff")));
    const QList<QStringList> calls = program.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringList{ExportFolder() + QStringLiteral("IMG_0001.tiff")});
    EXPECT_EQ(sent(), 1);
}

TEST_F(SendResultTest, AProgramThatCannotBeStartedIsNamedInAWarning)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
    QFile notExecutable(m_Programs.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    const QString programs[] = {m_Programs.filePath(QStringLiteral("missing")), notExecutable.fileName(),
                                QStringLiteral("relative/editor"), m_Programs.path()};
    SendToExportFolder();
    for (const QString &program : programs) {
        SCOPED_TRACE(program.toStdString());
        EXPECT_TRUE(m_pWindow->saveResultImageAndSendTo(program, false, QStringLiteral(".tiff")));
        const QList<CBoxRecorder::SBox> boxes = m_Boxes.Take();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Warnung"));
        EXPECT_EQ(boxes[0].text, QStringLiteral("App konnte nicht gestartet werden.: ") + program);
        // The written file stays.
        EXPECT_EQ(Pictures(ExportFolder()), QStringList{QStringLiteral("IMG_0001.tiff")});
    }
}

// No program chosen in the options: the warning says where one is chosen,
// never a start failure without a name; the written file stays.
TEST_F(SendResultTest, WithoutAProgramTheWarningSaysWhereToChooseOne)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
    SendToExportFolder();
    for (const QString &program : {QString(), QStringLiteral(" ")}) {
        EXPECT_TRUE(m_pWindow->saveResultImageAndSendTo(program, false, QStringLiteral(".tiff")));
        const QList<CBoxRecorder::SBox> boxes = m_Boxes.Take();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Warnung"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Es ist kein externes Programm eingestellt. Wählen Sie eines unter "
                                                "Einstellungen > Export > Externe Programme."));
        EXPECT_EQ(Pictures(ExportFolder()), QStringList{QStringLiteral("IMG_0001.tiff")});
    }
}

TEST_F(SendResultTest, ExampleProjectsAreNotSent)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
    CFakeProgram program(m_Programs.path(), QStringLiteral("editor"), QStringLiteral("editor"));
    SetExternal(0, program.Path());
    SendToExportFolder();
    m_pWindow->m_bExampleProject = true;
    m_pWindow->sendResultImageTo();
    m_pWindow->sendResultImageToNo1();
    const QList<CBoxRecorder::SBox> boxes = m_Boxes.Take();
    ASSERT_EQ(boxes.size(), 2);
    for (const CBoxRecorder::SBox &box : boxes) {
        EXPECT_EQ(box.title, QStringLiteral("Export nicht möglich"));
        EXPECT_EQ(box.text, QStringLiteral("Beispielprojekte können nicht exportiert werden."));
        EXPECT_EQ(box.icon, QMessageBox::Information);
    }
    EXPECT_FALSE(QFileInfo::exists(ExportFolder()));
    EXPECT_TRUE(program.Calls().isEmpty());
}

// Filter-plug-in mode: the hand-over's export file is written under exactly
// its name, over an older one the hand-over brought, and the window closes; a
// name that is no plain file name of a known type, a file there that is not
// the hand-over's, a target outside its exchange folder or a failed write
// keeps the window open and writes nothing.
TEST_F(SendResultTest, FilterPluginModeWritesTheExportFileAndCloses)
{
    enum EOlder
    {
        eNone,
        eHandOvers, // a file of the hand-over: it may be replaced
        eForeign,   // a user's file that happens to lie there
    };
    struct SCase
    {
        const char *image;
        bool fault;
        EOlder older;
        bool closes;
        const char *elsewhere = nullptr; // the export path names this folder instead
    };
    const SCase cases[] = {
        {"out.ppm", false, eHandOvers, true},
        {"my result.tiff", false, eHandOvers, true},
        {"fresh.ppm", false, eNone, true},
        {"photo.tif", false, eForeign, false},
        {"out.ppm", false, eNone, false, "other"},
        {"out.ppm", false, eNone, false, "linked"},
        {"../x.ppm", false, eNone, false},
        {"noending", false, eNone, false},
        {"x.sh", false, eNone, false},
        {"failed.ppm", true, eNone, false},
    };
    QTemporaryDir exportDir;
    ASSERT_TRUE(exportDir.isValid());
    QTemporaryDir otherDir;
    ASSERT_TRUE(otherDir.isValid());
    ASSERT_TRUE(QFile::link(exportDir.path(), otherDir.filePath(QStringLiteral("linked"))));
    for (const SCase &c : cases) {
        SCOPED_TRACE(std::string(c.image) + (c.elsewhere ? std::string(" in ") + c.elsewhere : std::string()));
        m_pWindow.reset();
        ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
        m_pWindow->show();
        const QString target = exportDir.filePath(QString::fromUtf8(c.image));
        QFile::remove(target);
        m_pWindow->m_strPluginType = QStringLiteral("FILTER");
        m_pWindow->m_strExportPath = !c.elsewhere ? exportDir.path()
                                     : QLatin1String(c.elsewhere) == QLatin1String("other")
                                         ? otherDir.path()
                                         : otherDir.filePath(QStringLiteral("linked"));
        m_pWindow->m_strExportImage = QString::fromUtf8(c.image);
        m_pWindow->m_HandOverExchange = {exportDir.path(), QFileInfo(exportDir.path()).canonicalFilePath(), {}};
        m_pWindow->UpdateActionStates();
        // Nothing is set up to be started: the result goes back to the plug-in.
        EXPECT_TRUE(m_pWindow->m_pSendResultImageToAct->isEnabled());
        if (c.older != eNone) {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("older export");
            old.close();
            if (c.older == eHandOvers)
                m_pWindow->m_HandOverExchange.replaceable << QDir::cleanPath(target);
        }
        MP_UI_SetAskForSaveProjectMode(1);
        if (c.fault)
            OrvMainWindow::SetImageWriteFault([](const QString &, const QString &) { return true; });
        CContinuePresser presser;

        m_pWindow->sendResultImageTo();
        OrvMainWindow::SetImageWriteFault(nullptr);

        EXPECT_EQ(!m_pWindow->isVisible(), c.closes);
        if (c.closes) {
            EXPECT_EQ(PictureWidth(target), kSentWidth);
            EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 0);
            EXPECT_TRUE(m_Boxes.Take().isEmpty());
        } else {
            if (c.older == eForeign) {
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::ReadOnly));
                EXPECT_EQ(old.readAll(), QByteArray("older export"));
            } else {
                EXPECT_FALSE(QFileInfo::exists(target));
            }
            const QList<CBoxRecorder::SBox> boxes = m_Boxes.Take();
            EXPECT_EQ(boxes.size() + (presser.Log().isEmpty() ? 0 : 1), 1);
            // A refused target is named.
            if (c.older == eForeign || c.elsewhere) {
                ASSERT_EQ(boxes.size(), 1);
                EXPECT_TRUE(boxes.front().text.contains(c.elsewhere ? m_pWindow->m_strExportPath : target))
                    << boxes.front().text.toStdString();
            }
        }
        EXPECT_EQ(QDir(otherDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("linked")});
        EXPECT_FALSE(QFileInfo::exists(exportDir.filePath(QStringLiteral("x.ppm"))));
        EXPECT_FALSE(QFileInfo::exists(ExportFolder()));
    }
}

// The window may refuse the close after the result went back to the host:
// it then keeps asking to save its project.
TEST_F(SendResultTest, FilterPluginModeCloseRefusedKeepsTheSaveQuestion)
{
    class CCloseRefuser : public QObject
    {
    public:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::Close)
                return false;
            event->ignore();
            return true;
        }
    };
    QTemporaryDir exportDir;
    ASSERT_TRUE(exportDir.isValid());
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
    m_pWindow->show();
    m_pWindow->m_strPluginType = QStringLiteral("FILTER");
    m_pWindow->m_strExportPath = exportDir.path();
    m_pWindow->m_strExportImage = QStringLiteral("out.ppm");
    m_pWindow->m_HandOverExchange = {exportDir.path(), QFileInfo(exportDir.path()).canonicalFilePath(), {}};
    m_pWindow->UpdateActionStates();
    CCloseRefuser refuser;
    m_pWindow->installEventFilter(&refuser);
    MP_UI_SetAskForSaveProjectMode(1);
    CContinuePresser presser;

    m_pWindow->sendResultImageTo();

    EXPECT_TRUE(m_pWindow->isVisible());
    EXPECT_EQ(PictureWidth(exportDir.filePath(QStringLiteral("out.ppm"))), kSentWidth);
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);
    m_pWindow->removeEventFilter(&refuser);
}

// Sending back to the host: the host's entry is chosen and stays chosen,
// the full-size result is sent, and the preview mode is taken up again.
TEST_F(SendResultTest, SendBackToTheImportingApplicationAtFullSize)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg"), true));
    CFakeProgram photoshop(m_Programs.path(), QStringLiteral("ps"), QStringLiteral("Photoshop"));
    CFakeProgram other(m_Programs.path(), QStringLiteral("other"), QStringLiteral("Other"));
    SetExternal(0, other.Path());
    Options().m_pExternalLineEdit[1]->setText(photoshop.Path());
    SendToExportFolder();

    m_pWindow->m_strImportApplication = QStringLiteral("Unknown");
    m_pWindow->SendToImportApplication();
    EXPECT_FALSE(QFileInfo::exists(ExportFolder()));

    m_pWindow->m_strImportApplication = QStringLiteral("Photoshop");
    m_pWindow->SendToImportApplication();
    const QList<QStringList> calls = photoshop.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(PictureWidth(calls[0].value(0)), kSentWidth);
    EXPECT_EQ(Options().m_uiExternalIndex, 1u);
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
    int w = 0, h = 0;
    m_pWindow->GetActualResultBuffer(&w, &h);
    EXPECT_EQ(w, kSentWidth / 2);
    EXPECT_TRUE(other.Calls().isEmpty());
    EXPECT_TRUE(m_Boxes.Take().isEmpty());
}

// The family registry: products offered in their order, the remembered one
// chosen again, a change remembered, and the tool-bar action sends to the
// chosen product's executable.
TEST_F(SendResultTest, FamilyProductsAreOfferedRememberedAndSentTo)
{
    const QString family = m_Home.path() + QStringLiteral("/Veltro Series/");
    ASSERT_TRUE(QDir().mkpath(family));
    CFakeProgram alpha(m_Programs.path(), QStringLiteral("alpha"), QStringLiteral("Alpha"));
    CFakeProgram beta(m_Programs.path(), QStringLiteral("beta"), QStringLiteral("Beta"));
    const std::tuple<const char *, const CFakeProgram *, int, int> entries[] = {
        {"a.ini", &alpha, 10, 2}, {"b.ini", &beta, 10, 4}};
    for (const auto &[file, program, familyNumber, version] : entries) {
        QSettings ini(family + QLatin1String(file), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Path"), QFileInfo(program->Path()).absolutePath());
        ini.setValue(QStringLiteral("Display_Name"), QFileInfo(program->Path()).fileName());
        ini.setValue(QStringLiteral("Version_Family"), familyNumber);
        ini.setValue(QStringLiteral("Version_Version"), version);
    }
    QDir().mkpath(m_Home.UserFolder());
    const QString remembered = m_Home.UserFolder() + QStringLiteral("selectedexternal.ini");
    QSettings(remembered, QSettings::IniFormat).setValue(QStringLiteral("Selected"), QStringLiteral("Alpha"));
    const QDateTime before = QFileInfo(remembered).lastModified();

    MakeWindow();
    EXPECT_EQ(m_pWindow->m_listVeltroSeriesNames, (QStringList{QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    ASSERT_EQ(m_pWindow->m_pVeltroComboBox->count(), 2);
    EXPECT_EQ(m_pWindow->m_pVeltroComboBox->currentIndex(), 1);
    EXPECT_EQ(QFileInfo(remembered).lastModified(), before);
    EXPECT_FALSE(m_pWindow->m_pSendResultImageToVeltroAct->isEnabled());

    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
    EXPECT_TRUE(m_pWindow->m_pSendResultImageToVeltroAct->isEnabled());
    SendToExportFolder();
    m_pWindow->m_pSendResultImageToVeltroAct->trigger();
    ASSERT_EQ(alpha.WaitForCalls(1).size(), 1);
    EXPECT_EQ(alpha.Calls()[0], QStringList{ExportFolder() + QStringLiteral("IMG_0001.tiff")});

    m_pWindow->m_pVeltroComboBox->setCurrentIndex(0);
    EXPECT_EQ(QSettings(remembered, QSettings::IniFormat).value(QStringLiteral("Selected")).toString(),
              QStringLiteral("Beta"));

    // A remembered product that is gone leaves the first one chosen.
    QSettings(remembered, QSettings::IniFormat).setValue(QStringLiteral("Selected"), QStringLiteral("Gone"));
    m_pWindow.reset();
    MakeWindow();
    EXPECT_EQ(m_pWindow->m_pVeltroComboBox->currentIndex(), 0);
}

// Each send action is enabled only while it has somewhere to send to.
TEST_F(SendResultTest, SendActionsAreEnabledOnlyWhenTheyCanSend)
{
    MakeWindow();
    EXPECT_FALSE(m_pWindow->m_pSendResultImageToAct->isEnabled());
    ASSERT_NO_FATAL_FAILURE(OpenDocument(QStringLiteral("IMG_0001.jpg")));
    const QList<QAction *> entries = m_pWindow->m_pSendResultImageToMenu->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_FALSE(m_pWindow->m_pSendResultImageToAct->isEnabled());
    EXPECT_FALSE(m_pWindow->m_pSendResultImageToVeltroAct->isEnabled());
    for (QAction *entry : entries)
        EXPECT_FALSE(entry->isEnabled());

    CFakeProgram program(m_Programs.path(), QStringLiteral("editor"), QStringLiteral("editor"));
    Options().m_pExternalLineEdit[2]->setText(program.Path());
    m_pWindow->UpdateActionStates();
    EXPECT_TRUE(m_pWindow->m_pSendResultImageToAct->isEnabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entries[i]->isEnabled(), i == 2) << i;

    // The third entry sends to its program and stays the chosen one.
    SendToExportFolder();
    entries[2]->trigger();
    ASSERT_EQ(program.WaitForCalls(1).size(), 1);
    EXPECT_EQ(Options().m_uiExternalIndex, 2u);
}

} // namespace
