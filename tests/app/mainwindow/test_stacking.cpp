// Image stacking through the window's meta-object slot: the kind question,
// the frames chosen, the real save dialog and the last question answered as
// the user does; masters read back with FreeImage.

#include "engine/core/MP_calc_utils.h"
#include "model/imagefile/imagefile_progress.h"
#include "tests/support/modalwindows.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/app/mainwindow/previewfixture.h"

#include <FreeImage.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

using namespace previewfixture;

namespace {

// Stacks small generated frames through the window and checks the master, the proposed name, the
// log and the questions asked. A test writes its frames into a temporary folder, queues its
// replies in a CAnswers object and calls Stack, which returns when the whole dialogue is over. The
// open dialog is replaced by a hook that hands over m_Frames, while the message boxes and the save
// dialog are real and take their replies from the queue in order. The frame size also matters to
// the memory tests, which recognise a buffer by its exact number of bytes.
constexpr int kFrameWidth = 160;
constexpr int kFrameHeight = 120;

// Answers the modal windows in turn: a message box by the text of the button
// to press, a file dialog by the file to choose. Records what it saw.
class CAnswers
{
public:
    // The replies must stand in the order in which the windows appear; each answered window uses
    // up one.
    explicit CAnswers(std::deque<QString> answers) : m_Answers(std::move(answers)) {}
    QStringList Seen() const { return m_Seen; }
    QString Proposed() const { return m_strProposed; }
    // The folder the last file dialog started in.
    QString Folder() const { return m_strFolder; }

private:
    // Called for the windows that appear. Windows that are not modal are passed over, and so is
    // any window once the queue is empty; nothing here closes a modal window that comes after the
    // last reply.
    void Look(QWidget *modal)
    {
        if (!modal->isModal() || m_Answers.empty())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_Seen << box->text();
            const QString answer = m_Answers.front();
            // Taken off the queue before the button is pressed, so a window that opens next meets
            // the next reply.
            m_Answers.pop_front();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == answer) {
                    // Returns at once, because the click has answered the box and reject below
                    // must not run as well.
                    button->click();
                    return;
                }
            // No button carries the text: the box is dismissed so the test does not hang, and its
            // text in m_Seen shows what was asked.
            box->reject();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            m_Seen << dialog->windowTitle();
            m_strFolder = dialog->directory().absolutePath();
            // This is the name field of Qt's own file dialog. It is read before the reply is typed
            // over it; if the field is not found the proposal stays as it was.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                m_strProposed = name->text();
            const QString answer = m_Answers.front();
            m_Answers.pop_front();
            TestModal::TypeFileNameAndAccept(*dialog, answer);
        }
    }

    std::deque<QString> m_Answers;
    QStringList m_Seen;
    QString m_strProposed;
    QString m_strFolder;
    // Declared last on purpose of order: members are built from top to bottom and destroyed in
    // reverse, so the queue and records exist for as long as this can call Look. It captures this,
    // so the object must stay where it was created.
    TestModal::CShownWindows<QWidget> m_Windows{[this](QWidget &window) { Look(&window); }};
};

// Holds the frames a test wants to stack and replaces the open dialog, so a test fills m_Frames
// and then calls Stack.
class StackingTest : public PreviewWindowTest
{
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        // The function reads m_Frames when the dialog is asked for, not now, so tests can fill the
        // list after SetUp.
        OrvMainWindow::SetFileDialogChooser([this](QWidget *, OrvMainWindow::EFileDialogMode mode, const QString &title,
                                                   const QString &, const QString &) {
            m_strOpenTitle = title;
            EXPECT_EQ(mode, OrvMainWindow::EFileDialogMode::OpenSeveral);
            // Several chosen files travel as one string with a line feed between the paths.
            return m_Frames.join(QLatin1Char('\n'));
        });
    }
    // The chooser captures the fixture, and the hooks and the allocation refusal outlive it, so
    // they are removed here even if a test stopped at a failed assertion.
    void TearDown() override
    {
        OrvMainWindow::SetFileDialogChooser({});
        OrvMainWindow::SetInterpreterRoads({});
        MP_SetAllocationRefusal(nullptr);
        PreviewWindowTest::TearDown();
    }

    // A 16-bit RGB TIFF of the frame size filled by fill.
    QString WriteFrame(const char *name, const std::function<uint16_t(int x, int y, int c)> &fill)
    {
        FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGB16, kFrameWidth, kFrameHeight);
        for (int y = 0; y < kFrameHeight; ++y) {
            auto *line = reinterpret_cast<FIRGB16 *>(FreeImage_GetScanLine(bitmap, kFrameHeight - 1 - y));
            for (int x = 0; x < kFrameWidth; ++x)
                line[x] = FIRGB16{fill(x, y, 0), fill(x, y, 1), fill(x, y, 2)};
        }
        const QString path = m_Dir.filePath(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(FreeImage_Save(FIF_TIFF, bitmap, QFile::encodeName(path).constData(), TIFF_NONE));
        FreeImage_Unload(bitmap);
        return path;
    }

    // The master's pixels, top row first. Read as the program reads
    // pictures: a TIFF master carries the frames' IPTC records, which
    // FreeImage's own TIFF reader reads past.
    std::vector<uint16_t> ReadMaster(const QString &path)
    {
        std::vector<uint16_t> picture;
        const QByteArray name = QFile::encodeName(path);
        FIBITMAP *bitmap = LoadFreeImageFile(FreeImage_GetFileType(name.constData(), 0), path, 0, {});
        // A master that cannot be read comes back as an empty vector, which the callers' size
        // check catches before they index it.
        if (!bitmap)
            return picture;
        EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_RGB16);
        EXPECT_EQ(int(FreeImage_GetWidth(bitmap)), kFrameWidth);
        for (int y = 0; y < kFrameHeight; ++y) {
            const auto *line = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(bitmap, kFrameHeight - 1 - y));
            // Channels are appended in the order red, green, blue, so value c of pixel (x, y) is
            // at (y * 160 + x) * 3 + c.
            for (int x = 0; x < kFrameWidth; ++x)
                picture.insert(picture.end(), {line[x].red, line[x].green, line[x].blue});
        }
        FreeImage_Unload(bitmap);
        return picture;
    }

    // Calls the slot by name. The direct connection runs it in this thread and returns when it is
    // finished, so results can be checked on the next line. The call's own success is not tested
    // here; a failed one shows up in the expectations that follow.
    void Stack() { QMetaObject::invokeMethod(m_pWindow.get(), "loadAndStackImages", Qt::DirectConnection); }

    QTemporaryDir m_Dir;
    QStringList m_Frames;
    // Set when the open dialog is asked for; an empty string therefore proves that the stacking
    // stopped before it.
    QString m_strOpenTitle;
};

TEST_F(StackingTest, DarkFramesAverageToTheTruncatedMean)
{
    // 2 + 2 + 3 = 7 over three frames.
    m_Frames = {WriteFrame("d1.tiff", [](int, int, int) { return uint16_t(2); }),
                WriteFrame("d3.tiff", [](int, int, int) { return uint16_t(3); }),
                WriteFrame("d2.tiff", [](int, int, int) { return uint16_t(2); })};
    const QString master = m_Dir.filePath(QStringLiteral("master.png"));
    // Replies in order: the kind of frames, the file for the master, and whether to open it.
    CAnswers answers({QStringLiteral("Darkframes"), master, QStringLiteral("Ja")});
    testing::internal::CaptureStdout();
    Stack();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_strOpenTitle, QStringLiteral("DARKframes auswählen"));
    // Fatal, since the lines below index the list.
    ASSERT_EQ(answers.Seen().size(), 3) << answers.Seen().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(answers.Seen()[1], QStringLiteral("gestapeltes Bild speichern"));
    // Named after the first frame in sorted order.
    EXPECT_EQ(answers.Proposed(), QStringLiteral("d1_plus_2_Masterdark"));
    const std::vector<uint16_t> picture = ReadMaster(master);
    ASSERT_EQ(picture.size(), size_t(kFrameWidth) * kFrameHeight * 3);
    // The mean 7 / 3 = 2.33 must be stored as 2 in all 57600 values.
    EXPECT_EQ(std::count(picture.begin(), picture.end(), uint16_t(2)), std::ptrdiff_t(picture.size()));
    EXPECT_NE(log.find("sec - Full Stacking Time"), std::string::npos) << log;
    // The save dialog's start folder, on a line of its own.
    ASSERT_FALSE(answers.Folder().isEmpty());
    EXPECT_NE(log.find("\n" + answers.Folder().toStdString() + "\n"), std::string::npos) << log;
    // "Ja" opens the master as the new document.
    ASSERT_NE(m_pWindow->m_pExposureSeries, nullptr);
    EXPECT_TRUE(m_pWindow->m_pExposureSeries->GetFileName(0).endsWith(QStringLiteral("master.png")));
}

// Checks the naming alone, without a window dialogue. The arguments are the first frame's path,
// the number of frames and the kind: 1 gives dark, 2 flat, 3 light. The number after "plus" leaves
// out the named frame, so 4 frames give 3.
TEST_F(StackingTest, MasterNames)
{
    EXPECT_EQ(OrvMainWindow::StackedImageName(QStringLiteral("/p/a.b/frame.x.tif"), 1, 1),
              QStringLiteral("frame.x_plus_0_Masterdark"));
    // A backslash also separates folders, on whatever system the test runs, and a name without an
    // ending is kept whole.
    EXPECT_EQ(OrvMainWindow::StackedImageName(QStringLiteral("C:\\shots\\flat"), 4, 2),
              QStringLiteral("flat_plus_3_Masterflat"));
    // A dot in a folder name is not the file's ending.
    EXPECT_EQ(OrvMainWindow::StackedImageName(QStringLiteral("/p/a.b/frame"), 2, 3),
              QStringLiteral("frame_plus_1_Masterlight"));
    // A path that ends in a separator has no file name, so a fixed one takes its place.
    EXPECT_EQ(OrvMainWindow::StackedImageName(QStringLiteral("/p/q/"), 2, 3),
              QStringLiteral("MyImage_plus_1_Masterlight"));
}

// Stacks a picture with its copy turned by 180 degrees; averaged without turning, the two would
// blur into each other.
TEST_F(StackingTest, LightFrameUpsideDownIsTurnedBack)
{
    const auto pattern = [](int x, int y, int c) { return seriesfixtures::Pattern(x, y, c); };
    const QString first = WriteFrame("l1.tiff", pattern);
    // Mirrors both axes, which is a half turn: pixel (0, 0) takes the value of (159, 119).
    m_Frames = {first, WriteFrame("l2.tiff", [&](int x, int y, int c) {
                    return pattern(kFrameWidth - 1 - x, kFrameHeight - 1 - y, c);
                })};
    const QString master = m_Dir.filePath(QStringLiteral("light.png"));
    CAnswers answers({QStringLiteral("Lightframes"), master, QStringLiteral("Nein")});
    testing::internal::CaptureStdout();
    Stack();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("l2.tiff: 180 Congruence:"), std::string::npos) << log;
    EXPECT_NE(log.find(" - flipped"), std::string::npos) << log;
    const std::vector<uint16_t> picture = ReadMaster(master);
    ASSERT_EQ(picture.size(), size_t(kFrameWidth) * kFrameHeight * 3);
    // The master is the upright picture again: inside a margin it differs
    // from the first frame far less than from the upside-down one.
    double upright = 0, upsideDown = 0;
    int samples = 0;
    // Leaves out 8 pixels on every side and compares 144 * 104 = 14976 positions.
    for (int y = 8; y < kFrameHeight - 8; ++y)
        for (int x = 8; x < kFrameWidth - 8; ++x) {
            // Green alone is compared; the + 1 picks it out of the three interleaved channels.
            const double v = picture[(size_t(y) * kFrameWidth + x) * 3 + 1];
            upright += std::fabs(v - pattern(x, y, 1));
            upsideDown += std::fabs(v - pattern(kFrameWidth - 1 - x, kFrameHeight - 1 - y, 1));
            ++samples;
        }
    // Compares mean errors and asks for a factor of four between them, so the master need not
    // equal the first frame exactly.
    EXPECT_LT(upright / samples * 4, upsideDown / samples) << upright / samples << " " << upsideDown / samples;
}

// A frame takes 160 * 120 * 3 * 2 = 115200 bytes and the sum twice that, so a refusal by exact
// size hits the frames and lets the sum through.
TEST_F(StackingTest, NoFrameSummedGivesNoMasterAndNoSaveDialog)
{
    m_Frames = {WriteFrame("a.tiff", [](int, int, int) { return uint16_t(5); }),
                WriteFrame("b.tiff", [](int, int, int) { return uint16_t(6); })};
    // Every frame buffer is refused; the accumulator (4 bytes a value) is not.
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == size_t(kFrameWidth) * kFrameHeight * 3 * 2; });
    CContinuePresser continuePresser;
    // "Ok" closes the error box. Had a save dialog come instead, it would have used this reply and
    // left its title in Seen.
    CAnswers answers({QStringLiteral("Darkframes"), QStringLiteral("Ok")});
    Stack();
    // Lifted before the checks, so that they run with normal memory.
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(answers.Seen(),
              (QStringList{QStringLiteral("Bildsequenz stapeln"), QStringLiteral("Kein Bild der Sequenz konnte gestapelt werden.")}));
    EXPECT_TRUE(continuePresser.Log().contains(QStringLiteral("Nicht genug Speicher für die Bildverrechnung")))
        << continuePresser.Log().toStdString();
    // The two frames are the folder's only files: no master, and nothing half written.
    EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files).size(), 2);
}

// The mean of one frame is the frame itself, so every value must come back exactly. The master is
// a TIFF here, which keeps the full 16 bits.
TEST_F(StackingTest, ASingleDarkFrameIsItsOwnMaster)
{
    const auto pattern = [](int x, int y, int c) { return seriesfixtures::Pattern(x, y, c); };
    m_Frames = {WriteFrame("only.tiff", pattern)};
    const QString master = m_Dir.filePath(QStringLiteral("only_master.tiff"));
    CAnswers answers({QStringLiteral("Darkframes"), master, QStringLiteral("Nein")});
    testing::internal::CaptureStdout();
    Stack();
    // Ends the capture and drops the text; this test has no interest in the log.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(answers.Proposed(), QStringLiteral("only_plus_0_Masterdark"));
    const std::vector<uint16_t> picture = ReadMaster(master);
    ASSERT_EQ(picture.size(), size_t(kFrameWidth) * kFrameHeight * 3);
    // The fatal check stops at the first wrong value instead of reporting up to 57600 of them.
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(picture[(size_t(y) * kFrameWidth + x) * 3 + c], pattern(x, y, c)) << x << "," << y;
    // "Nein": the open window stays as it was.
    EXPECT_EQ(m_pWindow->m_pExposureSeries, nullptr);
}

// The counterpart of the refused frames: here the refused size is 160 * 120 * 3 * 4 = 230400
// bytes, the sum's. The stacking must end after the kind question with a message in the progress
// log and no box.
TEST_F(StackingTest, NoMemoryForTheSumGivesAnErrorAndNoSaveDialog)
{
    m_Frames = {WriteFrame("a.tiff", [](int, int, int) { return uint16_t(5); }),
                WriteFrame("b.tiff", [](int, int, int) { return uint16_t(6); })};
    // The sum holds 4 bytes a value; the frames' buffers are not refused.
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == size_t(kFrameWidth) * kFrameHeight * 3 * 4; });
    CContinuePresser continuePresser;
    // A box that should not come would be answered, and seen.
    CAnswers answers({QStringLiteral("Darkframes"), QStringLiteral("Ok")});
    testing::internal::CaptureStdout();
    Stack();
    testing::internal::GetCapturedStdout();
    MP_SetAllocationRefusal(nullptr);
    // One entry means that the queued "Ok" was not used.
    EXPECT_EQ(answers.Seen(), QStringList{QStringLiteral("Bildsequenz stapeln")});
    EXPECT_TRUE(continuePresser.Log().contains(QStringLiteral("Nicht genug Speicher für das Stacking-Ergebnisbild")))
        << continuePresser.Log().toStdString();
    EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files).size(), 2);
}

// Two ways to end early: in filter mode a message comes before any question, and otherwise
// cancelling the kind question stops before files are chosen.
TEST_F(StackingTest, RefusedInFilterModeAndCancelledBeforeTheFiles)
{
    QStringList messages;
    OrvMainWindow::SInterpreterRoads roads;
    // Collects the messages instead of showing them. The list is captured by reference, so the
    // hook may not be called after the test body; TearDown removes it.
    roads.showMessage = [&messages](const QString &, const QString &text) { messages << text; };
    OrvMainWindow::SetInterpreterRoads(roads);
    m_pWindow->m_strPluginType = QStringLiteral("FILTER");
    {
        // The reply is there in case a question does come: it would be cancelled and recorded, and
        // the test would fail rather than hang. The block ends this object before the next one
        // starts watching windows.
        CAnswers answers({QStringLiteral("Abbrechen")});
        Stack();
        EXPECT_TRUE(answers.Seen().isEmpty());
    }
    EXPECT_EQ(messages, QStringList{OrvMainWindow::FilterPluginModeText(1)});

    // Without the plug-in type the same call must reach the kind question, which shows that the
    // mode alone caused the refusal.
    m_pWindow->m_strPluginType.clear();
    CAnswers answers({QStringLiteral("Abbrechen")});
    Stack();
    EXPECT_EQ(answers.Seen(), QStringList{QStringLiteral("Bildsequenz stapeln")});
    EXPECT_TRUE(m_strOpenTitle.isEmpty());
}

} // namespace
