// The presets dock's windows in the real main window: the preset-combining
// window built at start-up and run modally by its slot, and the gallery
// writing real JPEG pictures of the open document.

#include "tests/app/mainwindow/previewfixture.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/postprocessing/orvpresetcombinewindow.h"
#include "app/tools/orvstatistic.h"
#include "tests/support/modalwindows.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

// Takes the gallery page that the desktop would open.
class COpenedPageRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> m_Opened;

public slots:
    // The desktop services call this by its name, given as text, so it has to remain a slot with
    // this exact name and a single URL argument.
    void Open(const QUrl &url) { m_Opened.push_back(url); }
};

namespace
{
using previewfixture::PreviewWindowTest;

class PresetWindowsTest : public PreviewWindowTest
{
};

TEST_F(PresetWindowsTest, TheCombineWindowRunsModallyWithThePreviewTimerStopped)
{
    OrvMainWindow &window = *m_pWindow;
    ASSERT_NE(window.m_pPresetCombineWindow, nullptr);
    EXPECT_EQ(window.findChild<OrvPresetCombineWindow *>(QStringLiteral("preset_combine_window")),
              window.m_pPresetCombineWindow);
    EXPECT_EQ(window.m_pPresetCombineWindow->m_pPresetsDock, window.m_pPresetsDockWidget);

    // The starting values are the opposite of what is expected below, so the test fails if the
    // callback is not run.
    bool timerRan = true;
    unsigned int stops = 0;
    int rows = 0;
    {
        // The slot called below does not return while the window is open. The callback therefore
        // has to be in place beforehand; it notes the state during the modal run and then rejects
        // the window, which lets the slot return.
        TestModal::CShownWindows<OrvPresetCombineWindow> escape([&](OrvPresetCombineWindow &combine) {
            timerRan = window.m_pPresetsDockWidget->PreviewTimer().isActive();
            stops = OrvPresetTimerStopHelper::m_uiRefCnt;
            rows = combine.m_pPresetListA->count();
            combine.reject();
        });
        window.m_pPresetsDockWidget->combineButtonClicked();
        EXPECT_EQ(escape.Shown(), 1);
    }
    EXPECT_EQ(window.m_pOrvStatistic->Value(QStringLiteral("m_iPresetCombinerOpened")), 1);
    EXPECT_FALSE(timerRan);
    EXPECT_EQ(stops, 1u);
    EXPECT_GT(rows, 0);
    // The stop is counted, one while the window is open and none after it. The preview timer must
    // be running again once the count is back at zero, even though the window was cancelled.
    EXPECT_EQ(OrvPresetTimerStopHelper::m_uiRefCnt, 0u);
    EXPECT_TRUE(window.m_pPresetsDockWidget->PreviewTimer().isActive());
    // Cancelling must leave no temporary preset files behind.
    EXPECT_FALSE(QFileInfo::exists(OrvPresetCombineWindow::TempPathA()));
    EXPECT_FALSE(QFileInfo::exists(window.m_pPresetCombineWindow->m_strResultPath));
}

TEST_F(PresetWindowsTest, TheGalleryWritesJpegPicturesOfTheOpenDocument)
{
    OpenDocument();
    OrvMainWindow &window = *m_pWindow;
    OrvPresetsDockWidget &dock = *window.m_pPresetsDockWidget;
    SelectPreset(0);
    // The window's modes keep the dock hidden, and the gallery renders only
    // the tiles the dock shows: the test shows it past the window's modes.
    QObject::disconnect(&dock, &QDockWidget::visibilityChanged, &window, nullptr);
    // Qt reports a child as visible only when its parents are shown too, so the window is shown as
    // well as the dock. Otherwise the count of visible tiles below would be zero.
    window.show();
    dock.show();
    dock.ReLayout();
    int visible = 0;
    for (int k = 0; k < dock.GetPresetGroupBoxCount(); ++k)
        visible += dock.GetPresetGroupBox(k)->isVisible() ? 1 : 0;
    ASSERT_GT(visible, 0);

    const QString out = m_Home.path() + QStringLiteral("/galerie");
    ASSERT_TRUE(QDir().mkpath(out));
    COpenedPageRecorder opened;
    {
        TestModal::CFileDialogAnswers folder([out](const TestModal::SDialogSeen &) { return out; });
        // The handler catches the finished page, so no browser is started. It is removed right
        // after the run, because the recorder is a local object and later tests must not reach it.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
        dock.galleryButtonClicked();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ASSERT_EQ(folder.Seen().size(), 1u);
    }
    ASSERT_EQ(opened.m_Opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened.m_Opened[0].toLocalFile()).isFile());

    QStringList pictures;
    QDirIterator it(out, QStringList{QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pictures << it.next();
    // The gallery writes one picture for each visible tile and one more.
    EXPECT_EQ(pictures.size(), visible + 1);
    int width = 0;
    int height = 0;
    window.GetActualResultBuffer(&width, &height);
    for (const QString &path : pictures) {
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path.toStdString();
        // The pictures have the size of the document's current result, not the small size of the
        // tiles in the dock.
        EXPECT_EQ(reader.size(), QSize(width, height)) << path.toStdString();
    }
    // Rendering the other presets must not change which one the user had selected.
    EXPECT_EQ(dock.GetSelectedPresetGroupBox(), Tile(0));
}
} // namespace

#include "test_presetwindows.moc"
