// The window as the user left it and the user's colours: "window.ini" written
// at an accepted close and restored at construction, closing that waits for a
// calculation and asks before an unsaved project goes, the style actions and
// "stylecode.ini", the start page, the help file and the link file's caption.
// Headless, with HOME in a temporary folder.

#include "app/mainwindow/orvmainwindow.h"
#include "app/tools/orvstatistic.h"

#include "helper/helper_utils.h"
#include "app/frame/orvcollapsible.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/mainwindow/orvstyle.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/tools/orvstatistic.h"
#include "app/tools/orvstyleselectwindow.h"
#include "app/tools/orvtimelinedockwidget.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvpreviewlabel.h"
#include "app/views/orvinfodockwidget.h"
#include "engine/core/MP_calc_settingpics.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/project/undopoints.h"
#include "tests/support/modalwindows.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/filebytes.h"
#include "tests/support/settingsfile.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextDocument>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Receives what the desktop would be asked to open.
class CShellUrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> m_Opened;

public slots:
    void open(const QUrl &url) { m_Opened.append(url); }
};

class ShellStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
        m_bQuitOnLastWindow = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void TearDown() override
    {
        m_pWindow.reset();
        OrvMainWindow::SetSaveProjectQuestion({});
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
        MP_UI_SetIsCalculatingMode(0);
        MP_UI_SetAnimMode(0);
        QApplication::setQuitOnLastWindowClosed(m_bQuitOnLastWindow);
    }

    OrvMainWindow &Window()
    {
        if (!m_pWindow)
            m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
        return *m_pWindow;
    }

    OrvMainWindow &NewWindow()
    {
        m_pWindow.reset();
        return Window();
    }

    QString WindowIni() const { return m_Home.UserFolder() + QStringLiteral("window.ini"); }
    QString StyleIni() const { return m_Home.UserFolder() + QStringLiteral("stylecode.ini"); }

    void WriteWindowIni(const QByteArray &content)
    {
        ASSERT_TRUE(QDir().mkpath(m_Home.UserFolder()));
        QFile file(WindowIni());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    // Written by hand, without the group line that a write adds.
    void WriteStyleIniByHand(const GUI::SStyleState &state)
    {
        ASSERT_TRUE(QDir().mkpath(m_Home.UserFolder()));
        QFile file(StyleIni());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("stylecode=%1\nstylecolor=%2\nstyleborder=%3\nstylefontsize=%4\n")
                       .arg(state.code)
                       .arg(state.colour)
                       .arg(state.rounded ? "true" : "false")
                       .arg(state.fontSize)
                       .toLatin1());
    }

    bool StyleIniWasRewritten() const
    {
        QFile written(StyleIni());
        return written.open(QIODevice::ReadOnly) && written.readAll().startsWith("[General]");
    }

    // A document with a change a save would keep.
    void OpenChangedDocument()
    {
        const QString photo = m_Files.Path(QStringLiteral("trip.jpg"));
        ASSERT_TRUE(WritePicture(photo, FIF_JPEG, FIT_BITMAP, 320, 256, JPEG_QUALITYSUPERB));
        Window().loadImage(photo);
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        OrvSlider *slider = Window().m_pPostProcessingDockWidget->m_pSharpenGeneralBrightnessSlider;
        slider->SetValueInt(slider->GetValueInt() + 7);
        Window().SetProjectChanged(true);
    }

    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    int m_iAskForSave = 1;
    bool m_bQuitOnLastWindow = true;
};

// ---------------------------------------------------------------------------
// Window state

TEST_F(ShellStateTest, WrittenStateHasItsThirteenKeysAndComesBack)
{
    OrvMainWindow &first = Window();
    first.setGeometry(30, 40, 610, 430);
    first.m_pExifAct->setChecked(true);
    first.m_pCompareWindowAct->setChecked(true);
    const QRect geometry = first.geometry();
    first.persistentWindowState(true);

    CIniFile file;
    ASSERT_TRUE(file.Read(WindowIni(), CIniFile::EByteArrays::eRead));
    EXPECT_EQ(file.Keys().size(), 13);
    for (const char *key : {"window/geometry", "window/state", "presetsdock/width", "presetsdock/height",
                            "infoact/checked", "infodock/width", "infodock/height", "exifact/checked",
                            "histogramact/checked", "framecoloract/checked", "imagepreview/additional/checked",
                            "comparewindowact/checked", "timelinewindowact/checked"})
        EXPECT_TRUE(file.Contains(QString::fromLatin1(key))) << key;

    // Geometry and state in the form Qt's INI writer gives byte arrays.
    const QByteArray written = ReadBytes(WindowIni());
    EXPECT_TRUE(written.contains("geometry=@ByteArray(") || written.contains("geometry=\"@ByteArray("))
        << written.toStdString();
    EXPECT_TRUE(written.contains("state=@ByteArray(") || written.contains("state=\"@ByteArray("));
    EXPECT_EQ(QSettings(WindowIni(), QSettings::IniFormat).value(QStringLiteral("window/geometry")).toByteArray(),
              first.saveGeometry());

    OrvMainWindow &second = NewWindow();
    EXPECT_EQ(second.geometry(), geometry);
    EXPECT_TRUE(second.m_pExifAct->isChecked());
    EXPECT_TRUE(second.m_pCompareWindowAct->isChecked());
    // Whatever was stored, the window starts in the start-screen state.
    EXPECT_FALSE(second.m_pInfoDockWidgetStart->isHidden());
    EXPECT_TRUE(second.m_pInfoDockWidget->isHidden());
}

// What a stored file restores over the default layout; every key that is
// missing leaves its default.
TEST_F(ShellStateTest, RestoreAppliesOnlyWhatTheFileHolds)
{
    OrvMainWindow &plain = Window();
    const QSize defaultInfo = plain.m_pInfoDockWidget->size();
    const QSize defaultPresets = plain.m_pPresetsDockWidget->size();
    const QRect defaultGeometry = plain.geometry();
    ASSERT_FALSE(plain.m_pTimelineWindowAct->isChecked());
    ASSERT_FALSE(plain.m_pImagePreview->m_pAdditionalButton->isChecked());
    plain.setGeometry(20, 25, 500, 400);
    const QRect storedGeometry = plain.geometry();
    plain.persistentWindowState(true);
    CIniFile stored;
    ASSERT_TRUE(stored.Read(WindowIni(), CIniFile::EByteArrays::eRead));
    // The earlier files' form: base64 text.
    const QByteArray geometry = stored.Value(QStringLiteral("window/geometry")).toByteArray().toBase64();

    struct SCase
    {
        const char *name;
        QByteArray content;
        bool geometryRestored;
        QSize info;  // empty: the default size
        bool histogram;
        QSize presets = QSize();  // empty: the default size
        bool additional = false;  // the preview's "Zusatzfunktionen" button
    };
    const SCase cases[] = {
        {"geometry only", "[window]\ngeometry=" + geometry + "\n", true, QSize(), false},
        {"width without its height", "[infodock]\nwidth=333\n", false, QSize(), false},
        {"both dock sizes", "[infodock]\nwidth=333\nheight=222\n", false, QSize(333, 222), false},
        {"size that is no number", "[infodock]\nwidth=-5\nheight=222\n", false, QSize(), false},
        // Docked, the presets dock keeps its fixed width.
        {"both presets-dock sizes", "[presetsdock]\nwidth=301\nheight=402\n", false, QSize(), false,
         QSize(OrvPresetsDockWidget::kDockWidth, 402)},
        {"presets-dock height without its width", "[presetsdock]\nheight=402\n", false, QSize(), false},
        {"geometry that is no base64", "[window]\ngeometry=***\n", false, QSize(), false},
        {"histogram on", "[histogramact]\nchecked=true\n", false, QSize(), true},
        {"additional functions on", "[imagepreview]\nadditional\\checked=true\n", false, QSize(), false,
         QSize(), true},
        // Without entries the timeline is hidden again, whatever was stored.
        {"timeline on", "[timelinewindowact]\nchecked=true\n", false, QSize(), false},
        // Damaged or hostile: the reader takes no encoded value, and the
        // framework refuses a state that is not its own.
        {"state of stray bytes", "[window]\nstate=" + QByteArray(300, '\xA5').toBase64() + "\n", false, QSize(), false},
        {"nested variant", "[window]\nstate=" + testsupport::NestedVariantLists(25000) + "\n", false, QSize(),
         false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        WriteWindowIni(c.content);
        OrvMainWindow &window = NewWindow();
        EXPECT_EQ(window.geometry(), c.geometryRestored ? storedGeometry : defaultGeometry);
        EXPECT_EQ(window.m_pInfoDockWidget->size(), c.info.isEmpty() ? defaultInfo : c.info);
        EXPECT_EQ(window.m_pPresetsDockWidget->size(), c.presets.isEmpty() ? defaultPresets : c.presets);
        EXPECT_EQ(window.m_pHistogramAct->isChecked(), c.histogram);
        EXPECT_EQ(window.m_pHistogramMenuAct->isChecked(), c.histogram);
        EXPECT_EQ(window.m_pImagePreview->m_pAdditionalButton->isChecked(), c.additional);
        EXPECT_FALSE(window.m_pTimelineWindowAct->isChecked());
        EXPECT_TRUE(window.m_pTimelineDock->isHidden());
        EXPECT_FALSE(window.m_pExifAct->isChecked());
        EXPECT_FALSE(window.m_pInfoDockWidgetStart->isHidden());
    }

    // A stored "off" turns both histogram actions off.
    OrvMainWindow &window = Window();
    window.m_pHistogramAct->setChecked(true);
    window.m_pHistogramMenuAct->setChecked(true);
    WriteWindowIni("[histogramact]\nchecked=false\n");
    window.persistentWindowState(false);
    EXPECT_FALSE(window.m_pHistogramAct->isChecked());
    EXPECT_FALSE(window.m_pHistogramMenuAct->isChecked());
}

// The timeline is shown exactly when it has entries: a stored check mark of
// a run that had one does not show an empty timeline once a photo opens.
TEST_F(ShellStateTest, AStoredTimelineWithoutEntriesStaysHidden)
{
    WriteWindowIni("[timelinewindowact]\nchecked=true\n");
    OrvMainWindow &window = NewWindow();
    ASSERT_FALSE(window.m_pTimelineWindowAct->isEnabled());
    EXPECT_FALSE(window.m_pTimelineWindowAct->isChecked());
    OpenChangedDocument();
    ASSERT_EQ(window.m_pTimelineDock->GetEntryAmount(), 0);
    EXPECT_TRUE(window.m_pTimelineWindowAct->isEnabled());
    EXPECT_FALSE(window.m_pTimelineWindowAct->isChecked());
    EXPECT_TRUE(window.m_pTimelineDock->isHidden());
}

// The frame colour is toggled only when the stored state differs, so that
// its text and the preview's frame follow; an equal state runs nothing.
TEST_F(ShellStateTest, FrameColourIsToggledOnlyWhenTheStoredStateDiffers)
{
    OrvMainWindow &window = Window();
    const bool now = window.m_pFrameColorAct->isChecked();
    QSignalSpy toggles(window.m_pFrameColorAct, &QAction::toggled);
    WriteWindowIni(QByteArray("[framecoloract]\nchecked=") + (now ? "true" : "false") + "\n");
    window.persistentWindowState(false);
    EXPECT_EQ(toggles.size(), 0);
    WriteWindowIni(QByteArray("[framecoloract]\nchecked=") + (now ? "false" : "true") + "\n");
    window.persistentWindowState(false);
    EXPECT_EQ(toggles.size(), 1);
    EXPECT_EQ(window.m_pFrameColorAct->text(), now ? "Rahmenfarbe: Graukarte" : "Rahmenfarbe: Ambient");
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(ShellStateTest, CloseIsRefusedWhileCalculatingOrAnimating)
{
    OrvMainWindow &window = Window();
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        if (mode == 0)
            MP_UI_SetIsCalculatingMode(1);
        else
            MP_UI_SetAnimMode(1);
        EXPECT_FALSE(window.close());
        EXPECT_FALSE(QFileInfo::exists(WindowIni()));
        MP_UI_SetIsCalculatingMode(0);
        MP_UI_SetAnimMode(0);
    }
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(QFileInfo::exists(WindowIni()));
}

// The save question before an unsaved project goes, with each answer:
// "Abbrechen" keeps the window, its undo points and the previous layout;
// "Nein" closes without saving; "Ja" saves first.
TEST_F(ShellStateTest, CloseAsksBeforeAnUnsavedProjectGoes)
{
    MP_UI_SetAskForSaveProjectMode(1);
    struct SCase
    {
        const char *name;
        int answer;
        bool closes;
        bool saved;
    };
    const SCase cases[] = {
        {"Abbrechen", -1, false, false},
        {"Nein", 0, true, false},
        {"Ja", 1, true, true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(WindowIni());
        NewWindow();
        OpenChangedDocument();
        ASSERT_TRUE(Window().SaveUndo());
        Window().SetProjectChanged(true);
        const QString undoFolder = UndoPoints::Folder(Window().m_strUserPath, 0);
        ASSERT_TRUE(QFileInfo(undoFolder).isDir());
        const QString project = m_Files.Path(QStringLiteral("%1.acutixProject").arg(c.answer + 1));
        Window().m_strProjectPath = project;
        int asked = 0;
        OrvMainWindow::SetSaveProjectQuestion([&asked, &c] {
            ++asked;
            return c.answer;
        });

        // The magnifier's panel turned over and the tiles' pictures being
        // rendered, as the user leaves them.
        OrvCollapsible *radar = Window().m_pPostProcessingDockWidget->m_pRadarCollapsible;
        ASSERT_NE(radar, nullptr);
        const bool opened = !radar->IsOpened();
        radar->Collapse(opened);
        ASSERT_TRUE(Window().m_pPostProcessingAct->isChecked());
        OrvPresetsDockWidget &presets = *Window().m_pPresetsDockWidget;
        presets.CreateAllPreviews(true);
        ASSERT_TRUE(presets.PreviewTimer().isActive());

        EXPECT_EQ(Window().close(), c.closes);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(QFileInfo::exists(WindowIni()), c.closes);
        EXPECT_EQ(QFileInfo::exists(project), c.saved);
        EXPECT_EQ(QFileInfo(undoFolder).isDir(), !c.closes);
        EXPECT_EQ(Window().m_pExposureSeries != nullptr, true);
        // The panels were saved before the question, whatever the answer;
        // the previews rest once the window goes and run on when it stays.
        CIniFile panels;
        ASSERT_TRUE(panels.Read(m_Home.UserFolder() + QStringLiteral("collapsibles.ini")));
        EXPECT_EQ(panels.Value(QStringLiteral("PostProcessingDock/Radar")).toBool(), opened);
        EXPECT_EQ(presets.PreviewTimer().isActive(), !c.closes);
    }
}

// The layout is saved as the normal view shows it: closing in full-screen
// view brings the interface back first, and the next run starts with it.
TEST_F(ShellStateTest, ClosingInFullScreenSavesTheNormalView)
{
    MP_UI_SetAskForSaveProjectMode(0);
    OpenChangedDocument();
    OrvMainWindow &window = Window();
    window.setGeometry(40, 50, 900, 700);
    window.show();
    QApplication::processEvents();
    const QRect normal = window.geometry();
    const QByteArray normalState = window.saveState(0);
    QWidget *const interfaceParts[] = {window.m_pToolBar, window.m_pPostProcessingDockWidget};
    for (QWidget *part : interfaceParts)
        ASSERT_TRUE(part->isVisible()) << part->objectName().toStdString();

    ASSERT_TRUE(window.m_pFullscreenAct->isEnabled());
    window.m_pFullscreenAct->trigger();
    ASSERT_TRUE(window.m_pFullscreenAct->isChecked());
    ASSERT_TRUE(window.isFullScreen());
    for (QWidget *part : interfaceParts)
        ASSERT_FALSE(part->isVisible()) << part->objectName().toStdString();
    ASSERT_NE(window.saveState(0), normalState);

    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.m_pFullscreenAct->isChecked());
    CIniFile file;
    ASSERT_TRUE(file.Read(WindowIni(), CIniFile::EByteArrays::eRead));
    EXPECT_EQ(file.Value(QStringLiteral("window/state")).toByteArray(), normalState);

    OrvMainWindow &next = NewWindow();
    EXPECT_EQ(next.geometry(), normal);
    EXPECT_FALSE(next.m_pToolBar->isHidden());
    next.show();
    QApplication::processEvents();
    EXPECT_FALSE(next.isFullScreen());
}

// ---------------------------------------------------------------------------
// Style

TEST_F(ShellStateTest, FirstStartReadsTheDefaultStyle)
{
    OrvMainWindow &window = Window();
    ASSERT_FALSE(QFileInfo::exists(StyleIni()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(window.StyleCodeFromFolderSettings(), 2);
    EXPECT_EQ(window.StyleColorFromFolderSettings(), 0x5f5f5f);
    EXPECT_FALSE(window.StyleBorderFromFolderSettings());
    EXPECT_EQ(window.StyleFontSizeFromFolderSettings(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "StyleCodeFromFolderSettings: 2\nStyleColorFromFolderSettings: 5f5f5f\n"
              "StyleBorderFromFolderSettings: 0\nStyleFontSizeFromFolderSettings: 1\n");
    EXPECT_FALSE(QFileInfo::exists(StyleIni()));
}

// Re-styling replaces the window's sheet and the start page; a marker sheet
// and a marker text show whether it ran.
struct SStyleProbe
{
    explicit SStyleProbe(OrvMainWindow &window) : m_Window(window)
    {
        window.setStyleSheet(QStringLiteral("QWidget { }"));
        window.m_pInfoDockWidgetStart->UpdateText(QStringLiteral("marker"));
    }
    bool Restyled() const
    {
        const bool sheet = m_Window.styleSheet() != QStringLiteral("QWidget { }");
        const bool page = m_Window.m_pInfoDockWidgetStart->GetText() != QStringLiteral("marker");
        EXPECT_EQ(sheet, page);
        return sheet;
    }
    OrvMainWindow &m_Window;
};

TEST_F(ShellStateTest, StyleActionsStoreTheirValuesAndRestyleOnlyOnAChange)
{
    struct SCase
    {
        const char *name;
        GUI::SStyleState stored;
        QAction *(*action)(OrvMainWindow &);
        GUI::SStyleState expected;
        bool restyled;
    };
    const SCase cases[] = {
        {"StyleSheet 4 over the first style", {2, 0x5f5f5f, false, 1},
         [](OrvMainWindow &w) { return w.m_apStyleSheetAct[4]; }, {3, 0xbfbfbf, false, 1}, true},
        {"the style in force", {2, 0x676767, true, 1}, [](OrvMainWindow &w) { return w.m_apStyleSheetAct[3]; },
         {2, 0x676767, true, 1}, false},
        {"font size under a square free style", {99, 0x123456, false, 1},
         [](OrvMainWindow &w) { return w.m_apFontSizeAct[2]; }, {99, 0x123456, false, 2}, true},
        {"font size in force", {5, 0x6f5f5f, false, 0}, [](OrvMainWindow &w) { return w.m_apFontSizeAct[0]; },
         {5, 0x6f5f5f, false, 0}, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        WriteStyleIniByHand(c.stored);
        OrvMainWindow &window = NewWindow();
        const SStyleProbe probe(window);
        testing::internal::CaptureStdout();
        c.action(window)->trigger();
        testing::internal::GetCapturedStdout();
        // The file is written also when nothing changed.
        EXPECT_TRUE(StyleIniWasRewritten());
        const GUI::SStyleState file = OrvStyle::ReadStyleState(StyleIni());
        for (const GUI::SStyleState &state :
             {file, GUI::SStyleState{window.m_iStyleCode, window.m_iStyleColor, window.m_bStyleBorder,
                                     window.m_iStyleFontSize}}) {
            EXPECT_EQ(state.code, c.expected.code);
            EXPECT_EQ(state.colour, c.expected.colour);
            EXPECT_EQ(state.rounded, c.expected.rounded);
            EXPECT_EQ(state.fontSize, c.expected.fontSize);
        }
        EXPECT_EQ(probe.Restyled(), c.restyled);
        // The check marks show the style in force, also after a trigger of
        // the checked action.
        for (size_t i = 0; i < window.m_apFontSizeAct.size(); ++i)
            EXPECT_EQ(window.m_apFontSizeAct[i]->isChecked(), int(i) == c.expected.fontSize);
        const size_t styleIndex = c.expected.code == GUI::kFreeStyleCode ? 0 : size_t(c.expected.code) + 1;
        for (size_t i = 0; i < window.m_apStyleSheetAct.size(); ++i)
            EXPECT_EQ(window.m_apStyleSheetAct[i]->isChecked(), i == styleIndex);
        if (c.restyled) {
            const QString background =
                QStringLiteral("bgcolor=\"#%1\"").arg(MP_UI_GetBackgroundColor() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
            EXPECT_TRUE(window.m_pInfoDockWidgetStart->GetText().contains(background));
        }
    }
}

// A restyle redraws the exposure display, whose histogram leaves the neutral
// grey behind as the last picture's frame colour: the photo shown at the end
// keeps the ambient frame the menu still names, for a font size as for a style.
TEST_F(ShellStateTest, ARestyleKeepsTheAmbientFrameOfTheShownPhoto)
{
    for (int action : {0, 2}) {
        SCOPED_TRACE(action);
        QFile::remove(StyleIni());
        NewWindow();
        OpenChangedDocument();
        OrvMainWindow &window = Window();
        ASSERT_NE(window.m_pImagePreview, nullptr);
        window.m_pFrameColorAct->setChecked(true);
        ASSERT_TRUE(window.m_pImagePreview->IsAmbientFrame());
        const QString ambient = window.m_pImagePreview->ScrollArea()->styleSheet();
        ASSERT_FALSE(ambient.contains(QStringLiteral("rgb(46, 46, 46)"))) << ambient.toStdString();

        testing::internal::CaptureStdout();
        if (action == 0)
            window.m_apFontSizeAct[0]->trigger();
        else
            window.m_apStyleSheetAct[4]->trigger();
        testing::internal::GetCapturedStdout();

        EXPECT_TRUE(window.m_pFrameColorAct->isChecked());
        const QString after = window.m_pImagePreview->ScrollArea()->styleSheet();
        EXPECT_FALSE(after.contains(QStringLiteral("rgb(46, 46, 46)"))) << after.toStdString();
        // Only the border's colour codes follow the new style.
        const auto frameColour = [](const QString &sheet) {
            return sheet.mid(sheet.indexOf(QStringLiteral("background-color")));
        };
        EXPECT_EQ(frameColour(after).toStdString(), frameColour(ambient).toStdString());
    }
}

// The free style through its dialog: discarded, nothing changes; confirmed
// with another colour, the free style takes the dialog's colour and corners.
TEST_F(ShellStateTest, FreeStyleDialogDiscardedChangesNothingConfirmedSwitches)
{
    OrvStyle::WriteStyleState(StyleIni(), {3, 0x5f5f5f, false, 1});
    OrvMainWindow &window = Window();
    ASSERT_NE(window.m_pStyleSelectWindow, nullptr);
    EXPECT_EQ(window.m_pStyleSelectWindow->objectName(), QStringLiteral("styleseelect_window"));
    EXPECT_EQ(window.m_pStyleSelectWindow->parent(), &window);
    ASSERT_TRUE(window.m_apStyleSheetAct[0]->isEnabled());
    {
        const SStyleProbe probe(window);
        TestModal::CShownWindows<OrvStyleSelectWindow> driver([](OrvStyleSelectWindow &dialog) {
            dialog.RoundCheckBox()->click();
            dialog.DiscardButton()->click();
        }, TestModal::eFirst);
        testing::internal::CaptureStdout();
        window.m_apStyleSheetAct[0]->trigger();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_FALSE(probe.Restyled());
        EXPECT_EQ(window.m_iStyleCode, 3);
        EXPECT_EQ(window.m_iStyleColor, 0x5f5f5f);
        EXPECT_FALSE(window.m_bStyleBorder);
        EXPECT_TRUE(window.m_apStyleSheetAct[4]->isChecked());
        EXPECT_FALSE(window.m_apStyleSheetAct[0]->isChecked());
    }
    {
        const SStyleProbe probe(window);
        int picked = -1;
        TestModal::CShownWindows<OrvStyleSelectWindow> driver([&picked](OrvStyleSelectWindow &dialog) {
            const QPointF at(40, 30);
            QMouseEvent press(QEvent::MouseButtonPress, at, dialog.ColorField()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(dialog.ColorField(), &press);
            dialog.RoundCheckBox()->click();
            picked = dialog.EditedColor();
            dialog.ConfirmButton()->click();
        }, TestModal::eFirst);
        testing::internal::CaptureStdout();
        window.m_apStyleSheetAct[0]->trigger();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_TRUE(probe.Restyled());
        EXPECT_EQ(window.m_iStyleCode, GUI::kFreeStyleCode);
        EXPECT_EQ(window.m_iStyleColor, picked);
        EXPECT_TRUE(window.m_bStyleBorder);
        EXPECT_TRUE(window.m_apStyleSheetAct[0]->isChecked());
        const GUI::SStyleState file = OrvStyle::ReadStyleState(StyleIni());
        EXPECT_EQ(file.code, GUI::kFreeStyleCode);
        EXPECT_EQ(file.colour, picked);
    }
}

// A colour that the style dialog's field shows exactly where the dialog puts
// its marker for it, so that confirming the dialog untouched hands it back
// as it was. Most colours are not on the field; of the field's own colours,
// those at the points the marker search shares with the field's pixels are
// tried, each in the variant (bright or not) the dialog chooses for it.
int ColourTheStyleFieldHolds()
{
    constexpr int kWidth = OrvStyleSelectWindow::kFieldWidth;
    constexpr int kHeight = OrvStyleSelectWindow::kFieldHeight;
    // Columns 7m and rows 3n lie on the 400 x 100 search grid as well.
    constexpr int kColumnStep = 7;
    constexpr int kRowStep = 3;
    std::vector<uint32_t> field(size_t(kWidth) * kHeight);
    OrvStyleSelectWindow dialog;
    for (const bool bright : {false, true}) {
        MP_UI_paintStyleColorSelect(field.data(), kWidth, kHeight, kWidth, bright, -1.0f, -1.0f);
        for (int row = 0; row < kHeight; row += kRowStep) {
            for (int column = 0; column < kWidth; column += kColumnStep) {
                const int colour = int(field[size_t(row) * kWidth + size_t(column)] & 0xFFFFFFu);
                const int sum = ((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF);
                if ((sum > 383) != bright)
                    continue;
                dialog.SetData(colour, false);
                dialog.show();
                const int atMarker = dialog.EditedColor();
                dialog.close();
                if (atMarker == colour)
                    return colour;
            }
        }
    }
    return -1;
}

// Confirmed with the colour and corners it was handed, the dialog changes
// nothing: the fixed style stays in force and nothing is re-styled.
TEST_F(ShellStateTest, StyleDialogConfirmedUnchangedKeepsTheFixedStyle)
{
    const int colour = ColourTheStyleFieldHolds();
    ASSERT_GE(colour, 0);
    WriteStyleIniByHand({3, colour, false, 1});
    OrvMainWindow &window = Window();
    const SStyleProbe probe(window);
    TestModal::CShownWindows<OrvStyleSelectWindow> driver([](OrvStyleSelectWindow &dialog) { dialog.ConfirmButton()->click(); }, TestModal::eFirst);
    testing::internal::CaptureStdout();
    window.m_apStyleSheetAct[0]->trigger();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(driver.Shown(), 1);
    EXPECT_EQ(window.m_pStyleSelectWindow->CurrentColor(), colour);
    EXPECT_FALSE(probe.Restyled());
    EXPECT_TRUE(StyleIniWasRewritten());
    const GUI::SStyleState file = OrvStyle::ReadStyleState(StyleIni());
    for (const GUI::SStyleState &state :
         {file, GUI::SStyleState{window.m_iStyleCode, window.m_iStyleColor, window.m_bStyleBorder,
                                 window.m_iStyleFontSize}}) {
        EXPECT_EQ(state.code, 3);
        EXPECT_EQ(state.colour, colour);
        EXPECT_FALSE(state.rounded);
        EXPECT_EQ(state.fontSize, 1);
    }
    EXPECT_TRUE(window.m_apStyleSheetAct[4]->isChecked());
    EXPECT_FALSE(window.m_apStyleSheetAct[0]->isChecked());
}

// The sheets a re-style sets anew, as far as a window of this run holds them.
struct SRestyledSheets
{
    explicit SRestyledSheets(const OrvMainWindow &window)
        : sendTo(window.m_pSendResultImageToMenu->styleSheet().toStdString()),
          operatorPages(window.m_pOrvOperatorDock->OperatorStackedWidget()->styleSheet().toStdString())
    {
        for (QPushButton *button : window.m_pOrvOperatorDock->ExportButtons())
            exportButtons.push_back(button ? button->styleSheet().toStdString() : "<none>");
    }
    std::string sendTo;
    std::string operatorPages;
    std::vector<std::string> exportButtons;
};

// A re-style reaches the windows that exist: the send-to menu and the
// operator dock's pages and buttons take the sheets a window started in the
// new style has, and a shown presets dock draws its selected tile again.
TEST_F(ShellStateTest, ARestyleReachesTheSendMenuTheOperatorDockAndTheSelectedTile)
{
    struct SCase
    {
        const char *name;
        QAction *(*action)(OrvMainWindow &);
        bool colours;       // the colours change, not only the font size
        bool presetsShown;
    };
    const SCase cases[] = {
        {"font size, presets dock shown", [](OrvMainWindow &w) { return w.m_apFontSizeAct[0]; }, false, true},
        {"fixed style, presets dock shown", [](OrvMainWindow &w) { return w.m_apStyleSheetAct[4]; }, true, true},
        {"fixed style, presets dock hidden", [](OrvMainWindow &w) { return w.m_apStyleSheetAct[4]; }, true, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(StyleIni());
        NewWindow();
        OpenChangedDocument();
        OrvMainWindow &window = Window();
        ASSERT_NE(window.m_pCurrentPostProcessing, nullptr);
        OrvPresetsDockWidget &presets = *window.m_pPresetsDockWidget;
        if (c.presetsShown) {
            // Hidden in every mode; showing it asks for the mode, which would
            // hide it again.
            const QSignalBlocker blocker(&presets);
            presets.show();
        }
        OrvPresetGroupBox *tile = presets.GetSelectedPresetGroupBox();
        ASSERT_NE(tile, nullptr);
        QSignalSpy clicks(tile, qOverload<OrvPresetGroupBox *>(&OrvPresetGroupBox::labelClicked));
        const SRestyledSheets before(window);

        testing::internal::CaptureStdout();
        c.action(window)->trigger();
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(clicks.size(), c.presetsShown ? 1 : 0);
        if (c.presetsShown) {
            EXPECT_TRUE(tile->IsLabelHighlighted());
        }
        const SRestyledSheets after(window);
        EXPECT_EQ(after.sendTo, OrvStyle::SendToMenuStyleSheet(window.CurrentStyleState()).toStdString());
        EXPECT_EQ(after.sendTo != before.sendTo, c.colours);
        EXPECT_EQ(after.operatorPages != before.operatorPages, c.colours);
        EXPECT_EQ(after.exportButtons != before.exportButtons, c.colours);

        const SRestyledSheets started(NewWindow());
        EXPECT_EQ(after.sendTo, started.sendTo);
        EXPECT_EQ(after.operatorPages, started.operatorPages);
        EXPECT_EQ(after.exportButtons, started.exportButtons);
    }
}

// ---------------------------------------------------------------------------
// Start page, help and link file

TEST_F(ShellStateTest, StartPageCarriesTheBackgroundColourAndThePicture)
{
    EXPECT_EQ(OrvMainWindow::WelcomePageText(0x0a1b2c, QStringLiteral("file:///opt/acutix/images/acutixbackpro.png")),
              QStringLiteral("<html><body bgcolor=\"#0a1b2c\"><center> <p><img "
                             "src=\"file:///opt/acutix/images/acutixbackpro.png\" ></p></center>"));
    // Nothing in the address ends the attribute.
    EXPECT_TRUE(OrvMainWindow::WelcomePageText(0, QStringLiteral("file:///a\"b<c"))
                    .contains(QStringLiteral("src=\"file:///a&quot;b&lt;c\" >")));

    OrvMainWindow &window = Window();
    // Both information docks show the start page from the start.
    EXPECT_EQ(window.m_pInfoDockWidget->GetText(), window.m_strWelcomeText);
    EXPECT_EQ(window.m_pInfoDockWidgetStart->GetText(), window.m_strWelcomeText);
    const int background = MP_UI_GetBackgroundColor();
    MP_UI_SetBackgroundColor(0x0a1b2c);
    window.setDefaultWelcomeTextWithBackground();
    MP_UI_SetBackgroundColor(background);
    const QUrl picture = QUrl::fromLocalFile(Helper::InstallationFolder() + "/images/acutixbackpro.png");
    EXPECT_EQ(window.m_strWelcomeText,
              OrvMainWindow::WelcomePageText(0x0a1b2c, QString::fromLatin1(picture.toEncoded())));
}

// The build draws the picture into the installation's "images" folder, and
// the information dock finds it by the page's file address.
TEST_F(ShellStateTest, StartPagePictureIsDrawnAndFoundByItsAddress)
{
    const QString picture = QStringLiteral(ACUTIX_TEST_INSTALLATION_DIR "/images/acutixbackpro.png");
    const QImage drawn(picture);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_TRUE(drawn.hasAlphaChannel());
    const QUrl address = QUrl::fromLocalFile(picture);
    OrvInfoDockWidget dock{QString()};
    dock.UpdateText(OrvMainWindow::WelcomePageText(0x5f5f5f, QString::fromLatin1(address.toEncoded())));
    const QVariant shown = dock.GetTextBrowser()->loadResource(QTextDocument::ImageResource, address);
    // The browser hands the file's bytes to the document, which decodes them.
    const QImage image = shown.typeId() == QMetaType::QByteArray ? QImage::fromData(shown.toByteArray())
                                                                 : qvariant_cast<QImage>(shown);
    EXPECT_EQ(image.size(), drawn.size());
}

TEST_F(ShellStateTest, HelpOpensTheManualOfTheLocaleAsALocalFile)
{
    for (const char *locale : {"de_DE", "en_GB", "en_US", "fr_FR", "it_IT", "es_ES"})
        EXPECT_EQ(OrvMainWindow::HelpFilePath(QStringLiteral("/opt/acutix"), QString::fromLatin1(locale)),
                  QStringLiteral("/opt/acutix/help/acutixhelp3_") + QString::fromLatin1(locale) + ".pdf");

    OrvMainWindow &window = Window();
    ASSERT_NE(window.m_pOrvStatistic, nullptr);
    const int opened = window.m_pOrvStatistic->Value(QStringLiteral("m_iHelpOpened"));
    COptions *options = COptions::getInstance();
    const QString locale = options->m_strLocale;
    options->m_strLocale = QStringLiteral("fr_FR");
    CShellUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    testing::internal::CaptureStdout();
    window.help();
    const std::string log = testing::internal::GetCapturedStdout();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    options->m_strLocale = locale;

    const QString expected = Helper::InstallationFolder() + QStringLiteral("/help/acutixhelp3_fr_FR.pdf");
    ASSERT_EQ(recorder.m_Opened.size(), 1);
    EXPECT_TRUE(recorder.m_Opened[0].isLocalFile());
    EXPECT_EQ(recorder.m_Opened[0].toLocalFile(), expected);
    EXPECT_EQ(log, "Öffne: " + expected.toStdString() + "\n");
    EXPECT_EQ(window.m_pOrvStatistic->Value(QStringLiteral("m_iHelpOpened")), opened + 1);
}

TEST_F(ShellStateTest, LinkFileGivesTheCaptionOnlyWhenItHasText)
{
    struct SCase
    {
        const char *name;
        const char *content;  // null: no file
        const char *caption;
    };
    const SCase cases[] = {
        {"no file", nullptr, ""},
        {"no key", "[General]\nopenbrowserpage=https://example.org/\n", ""},
        {"empty text", "captiontext=\n", ""},
        {"text", "captiontext=Studio Edition\n", " - Studio Edition"},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_Files.Path(QStringLiteral("link_acutix.ini"));
        QFile::remove(path);
        if (c.content) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        EXPECT_EQ(OrvMainWindow::CaptionFromLinkFile(path), QString::fromUtf8(c.caption));
    }
    // This build names no maker's addresses: their translations keep the
    // text IDs, which are no web addresses, so there are none, no page shows
    // an ID as a link, and the link actions stay disabled.
    OrvMainWindow &window = Window();
    EXPECT_TRUE(window.m_strHomepageURL.isEmpty());
    EXPECT_TRUE(window.m_strUpdatepageURL.isEmpty());
    EXPECT_FALSE(window.m_strWelcomeText.contains(QStringLiteral("HomepageURL")));
    EXPECT_FALSE(window.m_pHomepageAct->isEnabled());
    EXPECT_FALSE(window.m_pUpdatePageAct->isEnabled());
}

} // namespace

#include "test_shellstate.moc"
