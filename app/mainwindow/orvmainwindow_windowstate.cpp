// The window comes back as the user left it: "window.ini" in the per-user
// folder keeps the layout from one run to the next. It is written once, when
// the window has agreed to close, and read once, during construction over
// the default layout. Closing never drops unsaved work: it waits for a
// running calculation and asks before an unsaved project goes.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/orvprogresswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvinfodockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace {

// The keys of "window.ini", in the order in which they are written.
constexpr char kGeometryKey[] = "window/geometry";
constexpr char kStateKey[] = "window/state";
constexpr char kPresetsWidthKey[] = "presetsdock/width";
constexpr char kPresetsHeightKey[] = "presetsdock/height";
constexpr char kInfoActKey[] = "infoact/checked";
constexpr char kInfoWidthKey[] = "infodock/width";
constexpr char kInfoHeightKey[] = "infodock/height";
constexpr char kExifActKey[] = "exifact/checked";
constexpr char kHistogramActKey[] = "histogramact/checked";
constexpr char kFrameColorActKey[] = "framecoloract/checked";
constexpr char kAdditionalKey[] = "imagepreview/additional/checked";
constexpr char kCompareActKey[] = "comparewindowact/checked";
constexpr char kTimelineActKey[] = "timelinewindowact/checked";

// The version the dock and tool-bar state is saved and restored with.
constexpr int kWindowStateVersion = 0;

QString Key(const char *key)
{
    return QString::fromLatin1(key);
}

bool IsChecked(const QAction *action)
{
    return action && action->isChecked();
}

void SetChecked(QAction *action, bool checked)
{
    if (action)
        action->setChecked(checked);
}

// The framework's geometry and state are byte arrays, written in the form
// Qt's own INI writer gives them ("@ByteArray(...)"). Files of earlier
// versions hold them as base64 text, which is read too; a text that is not
// base64 counts as missing.
QVariant ToText(const QByteArray &bytes)
{
    return bytes;
}

bool FromText(const QVariant &value, QByteArray *bytes)
{
    if (value.typeId() == QMetaType::QByteArray) {
        *bytes = value.toByteArray();
        return !bytes->isEmpty();
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return false;
    *bytes = decoded.decoded;
    return true;
}

// A dock size is applied only when both of its keys hold unsigned numbers;
// sizes beyond what a widget can take are cut to that.
bool ReadDockSize(const CIniFile &file, const char *widthKey, const char *heightKey, QSize *size)
{
    if (!file.Contains(Key(widthKey)) || !file.Contains(Key(heightKey)))
        return false;
    bool widthOk = false;
    bool heightOk = false;
    const uint width = file.Value(Key(widthKey)).toUInt(&widthOk);
    const uint height = file.Value(Key(heightKey)).toUInt(&heightOk);
    if (!widthOk || !heightOk)
        return false;
    const uint limit = QWIDGETSIZE_MAX;
    *size = QSize(int(std::min(width, limit)), int(std::min(height, limit)));
    return true;
}

} // namespace

QString OrvMainWindow::WindowStateFile() const
{
    return m_strUserPath + QStringLiteral("window.ini");
}

void OrvMainWindow::persistentWindowState(bool bWrite)
{
    const QString path = WindowStateFile();
    if (bWrite) {
        CIniFile file;
        file.SetValue(Key(kGeometryKey), ToText(saveGeometry()));
        file.SetValue(Key(kStateKey), ToText(saveState(kWindowStateVersion)));
        if (m_pPresetsDockWidget) {
            file.SetValue(Key(kPresetsWidthKey), m_pPresetsDockWidget->width());
            file.SetValue(Key(kPresetsHeightKey), m_pPresetsDockWidget->height());
        }
        file.SetValue(Key(kInfoActKey), IsChecked(m_pInfoAct));
        if (m_pInfoDockWidget) {
            file.SetValue(Key(kInfoWidthKey), m_pInfoDockWidget->width());
            file.SetValue(Key(kInfoHeightKey), m_pInfoDockWidget->height());
        }
        file.SetValue(Key(kExifActKey), IsChecked(m_pExifAct));
        file.SetValue(Key(kHistogramActKey), IsChecked(m_pHistogramAct));
        file.SetValue(Key(kFrameColorActKey), IsChecked(m_pFrameColorAct));
        if (m_pImagePreview && m_pImagePreview->m_pAdditionalButton)
            file.SetValue(Key(kAdditionalKey), m_pImagePreview->m_pAdditionalButton->isChecked());
        file.SetValue(Key(kCompareActKey), IsChecked(m_pCompareWindowAct));
        file.SetValue(Key(kTimelineActKey), IsChecked(m_pTimelineWindowAct));
        // A failed write leaves the previous layout; nothing to tell.
        (void)file.Write(path);
        return;
    }

    // Written by this program, but it lies where other programs write too:
    // only a regular file is read, by the project's own reader.
    CIniFile file;
    if (QFileInfo(path).isFile())
        (void)file.Read(path, CIniFile::EByteArrays::eRead);
    const auto has = [&file](const char *key) { return file.Contains(Key(key)); };
    const auto flag = [&file](const char *key) { return file.Value(Key(key)).toBool(); };

    QByteArray bytes;
    if (has(kGeometryKey) && FromText(file.Value(Key(kGeometryKey)), &bytes))
        restoreGeometry(bytes);
    if (has(kStateKey) && FromText(file.Value(Key(kStateKey)), &bytes))
        restoreState(bytes, kWindowStateVersion);
    QSize size;
    if (m_pPresetsDockWidget && ReadDockSize(file, kPresetsWidthKey, kPresetsHeightKey, &size))
        m_pPresetsDockWidget->resize(size);
    if (has(kInfoActKey))
        SetChecked(m_pInfoAct, flag(kInfoActKey));
    if (m_pInfoDockWidget && ReadDockSize(file, kInfoWidthKey, kInfoHeightKey, &size))
        m_pInfoDockWidget->resize(size);
    if (has(kExifActKey))
        SetChecked(m_pExifAct, flag(kExifActKey));
    if (has(kHistogramActKey)) {
        SetChecked(m_pHistogramAct, flag(kHistogramActKey));
        SetChecked(m_pHistogramMenuAct, flag(kHistogramActKey));
    }
    // Toggled rather than set, so that the frame text and the preview's frame
    // follow; nothing runs when the state is already the stored one.
    if (has(kFrameColorActKey) && m_pFrameColorAct && m_pFrameColorAct->isChecked() != flag(kFrameColorActKey))
        m_pFrameColorAct->toggle();
    if (has(kAdditionalKey) && m_pImagePreview && m_pImagePreview->m_pAdditionalButton)
        m_pImagePreview->m_pAdditionalButton->setChecked(flag(kAdditionalKey));

    // Whatever the file held: the main information dock shows only while its
    // action can be used and is on, the start screen while it cannot.
    const bool infoUsable = m_pInfoAct && m_pInfoAct->isEnabled();
    if (m_pInfoDockWidget)
        m_pInfoDockWidget->setVisible(infoUsable && m_pInfoAct->isChecked());
    if (m_pInfoDockWidgetStart)
        m_pInfoDockWidgetStart->setVisible(!infoUsable);

    if (has(kCompareActKey))
        SetChecked(m_pCompareWindowAct, flag(kCompareActKey));
    if (has(kTimelineActKey))
        SetChecked(m_pTimelineWindowAct, flag(kTimelineActKey));
    SetTimelineVisibleByEntryAmount();
}

void OrvMainWindow::closeEvent(QCloseEvent *event)
{
    // The user closes again once the animation or the calculation is over.
    if (MP_UI_GetAnimMode() == 1 || MP_UI_GetIsCalculatingMode() == 1) {
        event->ignore();
        return;
    }
    const bool previewsStopped = IsChecked(m_pPostProcessingAct) && m_pPresetsDockWidget;
    if (previewsStopped)
        m_pPresetsDockWidget->StopAllPreviews();
    if (m_pPostProcessingDockWidget)
        m_pPostProcessingDockWidget->CollapsiblesToSettings();
    // The layout is saved as the normal view shows it.
    if (IsChecked(m_pFullscreenAct))
        m_pFullscreenAct->trigger();

    // An unsaved project is not dropped without asking, as on any other
    // road that replaces the document; in filter-plug-in mode the picture
    // goes back to the plug-in instead.
    const bool ask = !IsFilterPluginMode() && MP_UI_GetAskForSaveProjectMode() != 0 && m_pSaveProjectAct &&
                     m_pSaveProjectAct->isEnabled() && HasUnsavedChanges();
    if (ask && askToSaveProject(true) == -1) {
        // The window stays as it was: its undo points, its previews and the
        // layout of the previous run.
        if (previewsStopped && m_pPresetsDockWidget)
            m_pPresetsDockWidget->CreateAllPreviews(true);
        event->ignore();
        return;
    }

    clearUndo();
    OrvProgressThread::ForcedQuit();
    event->accept();
    persistentWindowState(true);
    QMainWindow::closeEvent(event);
}
