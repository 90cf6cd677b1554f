// The arrangement of the docks and tool windows around the image preview:
// the default layout, the dock modes that decide which document docks show,
// full screen, the application-wide event filter and the slots that keep the
// view actions' check marks in step with the docks.
//
// The layout reaches the docks through their framework bases (layoutDocks);
// a dock that is not part of the program yet is null there, and every step
// that concerns it is skipped.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvdockwidget.h"
#include "app/options/orvoptionswindow.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/views/orvexifdockwidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvhistogramdockwidget.h"
#include "app/views/OrvCompareDockWidget.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvinfodockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/tools/OrvWelcomeWindow.h"
#include "app/tools/orvtimelinedockwidget.h"
#include "model/project/project.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QToolBar>

#include <cstdio>

// Switches the window's docks between layouts, with the checkable actions as the shared record of
// what should show. An action's slot reads the check mark and shows or hides the dock; when a dock
// closes, its slot clears the mark. The four document docks work differently: one becoming visible
// reaches dockVisibilityChanged, which picks a mode for updateDockWidgets to apply to all four
// with their signals blocked. Full screen keeps its own record of visible parts, which has to be
// taken on entry before it can be put back on exit. Each method fetches the dock pointers anew and
// tests them for null.
OrvMainWindow::SLayoutDocks OrvMainWindow::layoutDocks() const
{
    // Docks whose classes are not part of the program yet stay null; each
    // joins here with its class.
    SLayoutDocks docks;
    docks.exposure = m_pExposureSeriesDock;
    docks.operatorDock = m_pOrvOperatorDock;
    docks.presets = m_pPresetsDockWidget;
    docks.postProcessing = m_pPostProcessingDockWidget;
    docks.exif = m_pExifDock;
    docks.histogram = m_pHistogramDock;
    docks.timeline = m_pTimelineDock;
    docks.preview = m_pImagePreview;
    docks.info = m_pInfoDockWidget;
    docks.infoStart = m_pInfoDockWidgetStart;
    docks.compare = m_pCompareDock;
    return docks;
}

// Maps an index of m_abFullscreenVisible to its widget. showFullscreenClicked walks the same
// indexes on entry and on exit, so each stored flag returns to the part it was taken from. The
// tool bar is the one part that comes from the window and not from docks; the count value yields
// null.
QWidget *OrvMainWindow::fullscreenPart(const SLayoutDocks &docks, EFullscreenPart part) const
{
    switch (part) {
    case eFS_EXPOSURE_DOCK:
        return docks.exposure;
    case eFS_OPERATOR_DOCK:
        return docks.operatorDock;
    case eFS_PRESETS_DOCK:
        return docks.presets;
    case eFS_POSTPROCESSING_DOCK:
        return docks.postProcessing;
    case eFS_HISTOGRAM_DOCK:
        return docks.histogram;
    case eFS_EXIF_DOCK:
        return docks.exif;
    case eFS_INFO_DOCK:
        return docks.info;
    case eFS_TOOLBAR:
        return m_pToolBar;
    case eFS_COMPARE_WINDOW:
        return docks.compare;
    case eFS_TIMELINE_WINDOW:
        return docks.timeline;
    case eFS_PART_COUNT:
        break;
    }
    return nullptr;
}

namespace {

void SetChecked(QAction *action, bool checked)
{
    if (action)
        action->setChecked(checked);
}

// A missing action counts as unchecked, so a dock that follows it is hidden.
bool IsChecked(const QAction *action)
{
    return action && action->isChecked();
}

void SetVisible(QWidget *widget, bool visible)
{
    if (widget)
        widget->setVisible(visible);
}

} // namespace

// Exposure and operator mode show the same two docks and differ only in that operator mode raises
// its dock. Presets and post-processing mode both show the post-processing dock and differ in
// which dock is highlighted and raised. With eNO_DOCK both flags are false, so all four docks are
// hidden and the post-processing action is unchecked.
void OrvMainWindow::updateDockWidgets(EDockWidget mode)
{
    const SLayoutDocks docks = layoutDocks();
    // A dock whose class is not part of the program yet is left out; the
    // others still follow the mode.
    OrvDockWidget *const four[] = {docks.exposure, docks.operatorDock, docks.presets, docks.postProcessing};
    // With none of the four docks present, the post-processing action keeps its check mark as it
    // is.
    if (!docks.exposure && !docks.operatorDock && !docks.presets && !docks.postProcessing)
        return;

    // Applying a mode must not re-enter itself through dockVisibilityChanged.
    for (OrvDockWidget *dock : four) {
        if (dock)
            dock->blockSignals(true);
    }

    const bool documentDocks = mode == eEXPOSURE_DOCK || mode == eOPERATOR_DOCK;
    const bool postProcessing = mode == ePRESETS_DOCK || mode == ePOSTPROCESSING_DOCK;
    SetVisible(docks.exposure, documentDocks);
    SetVisible(docks.operatorDock, documentDocks);
    // The presets dock is hidden in every mode; presets mode marks it through SetHighlighted
    // instead.
    SetVisible(docks.presets, false);
    SetVisible(docks.postProcessing, postProcessing);
    if (mode == eOPERATOR_DOCK && docks.operatorDock)
        docks.operatorDock->raise();
    if (docks.presets) {
        docks.presets->SetHighlighted(mode == ePRESETS_DOCK);
        if (mode == ePRESETS_DOCK)
            docks.presets->raise();
    }
    if (docks.postProcessing) {
        docks.postProcessing->SetHighlighted(mode == ePOSTPROCESSING_DOCK);
        if (mode == ePOSTPROCESSING_DOCK)
            docks.postProcessing->raise();
    }
    // The check mark only: the action's slot does not run.
    if (m_pPostProcessingAct) {
        // The earlier block state is put back afterwards, so a caller that had already blocked the
        // action keeps its block.
        const bool blocked = m_pPostProcessingAct->blockSignals(true);
        m_pPostProcessingAct->setChecked(postProcessing);
        m_pPostProcessingAct->blockSignals(blocked);
    }

    // Unlike the action above, the docks are unblocked outright: a block that a caller had set on
    // one of them ends here.
    for (OrvDockWidget *dock : four) {
        if (dock)
            dock->blockSignals(false);
    }
    if (m_pOrvOperatorDock)
        m_pOrvOperatorDock->UpdateHDRContrastLabel();
}

// The main tool bar and both info docks are left alone; newProject calls this and then sets the
// info docks itself.
void OrvMainWindow::hideAllSubWindows()
{
    const SLayoutDocks docks = layoutDocks();
    if (docks.exposure) {
        docks.exposure->raise();
        docks.exposure->hide();
    }
    SetVisible(docks.operatorDock, false);
    // The operator dock goes back to its first operator and its values,
    // without telling the window.
    if (m_pOrvOperatorDock) {
        // The blocker restores the dock's former signal state when this block ends, also on an
        // early exit.
        const QSignalBlocker blocker(m_pOrvOperatorDock);
        m_pOrvOperatorDock->ResetAllValues();
    }
    if (docks.presets) {
        docks.presets->raise();
        docks.presets->hide();
    }
    SetVisible(docks.postProcessing, false);
    // The next display recomputes the current preset.
    m_pCurrentPostProcessing = nullptr;
    SetVisible(docks.exif, false);
    SetVisible(docks.histogram, false);
    SetVisible(docks.preview, false);
    SetVisible(m_pImageToolBar, false);
    SetVisible(docks.compare, false);
    SetVisible(docks.timeline, false);
}

// Order matters here: the docks are placed first, then the window is sized and moved, and only
// then are the tool windows positioned, because their places are computed from the window's new
// position and width.
void OrvMainWindow::restoreDefaultWindowState()
{
    HandleStatisticValue(QStringLiteral("m_iWindowsResetted"), 1);
    const SLayoutDocks docks = layoutDocks();

    if (m_pToolBar) {
        m_pToolBar->setVisible(true);
        addToolBar(Qt::TopToolBarArea, m_pToolBar);
    }
    // Only the place of the image tool bar is reset; whether it shows stays as it was.
    if (m_pImageToolBar)
        addToolBar(Qt::TopToolBarArea, m_pImageToolBar);

    // The three left docks are added in this order, which is also their order within the area.
    // Nothing here sets their visibility; that is left to updateDockWidgets and postLoad.
    const std::pair<QDockWidget *, Qt::DockWidgetArea> fixedDocks[] = {
        {docks.operatorDock, Qt::LeftDockWidgetArea},
        {docks.exposure, Qt::LeftDockWidgetArea},
        {docks.presets, Qt::LeftDockWidgetArea},
        {docks.postProcessing, Qt::RightDockWidgetArea},
    };
    for (const auto &[dock, area] : fixedDocks) {
        if (!dock)
            continue;
        dock->setFloating(false);
        addDockWidget(area, dock);
    }
    if (docks.exif) {
        docks.exif->setFloating(true);
        addDockWidget(Qt::LeftDockWidgetArea, docks.exif);
        docks.exif->setVisible(IsChecked(m_pExifAct));
        // Qt raises a size of zero to the smallest the dock allows. This comes before the
        // histogram is placed, which uses the EXIF dock's height.
        docks.exif->resize(0, 0);
    }
    if (docks.histogram) {
        docks.histogram->setFloating(true);
        addDockWidget(Qt::LeftDockWidgetArea, docks.histogram);
        docks.histogram->setVisible(IsChecked(m_pHistogramAct));
    }
    // The mark is cleared first, so the info dock below always starts hidden, whereas the EXIF and
    // histogram docks follow the marks they have.
    SetChecked(m_pInfoAct, false);
    if (docks.info) {
        docks.info->setFloating(false);
        addDockWidget(Qt::BottomDockWidgetArea, docks.info);
        docks.info->setVisible(IsChecked(m_pInfoAct));
    }
    if (m_pInfoDockWidget)
        m_pInfoDockWidget->EnableFixedSize(m_pExposureSeries != nullptr);
    if (docks.infoStart) {
        docks.infoStart->setFloating(false);
        addDockWidget(Qt::TopDockWidgetArea, docks.infoStart);
        // The start info dock belongs to the empty window: newProject disables the info action
        // when no document is open, and that disabled state is what is tested here. Without the
        // action the dock stays hidden.
        docks.infoStart->setVisible(m_pInfoAct && !m_pInfoAct->isEnabled());
    }
    // The frame colour returns to its first state; its text and the
    // preview's frame follow the toggle.
    if (IsChecked(m_pFrameColorAct))
        m_pFrameColorAct->toggle();

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect screenRect = screen->geometry();
        // The size is taken from the whole screen, the centre from the area free of task bars. A
        // 1920 x 1080 screen gives 1536 x 864; with a bar of 40 pixels at the bottom the centre is
        // (959, 519).
        resize(static_cast<int>(screenRect.width() * 0.8), static_cast<int>(screenRect.height() * 0.8));
        const QRect available = screen->availableGeometry();
        // The frame rectangle includes the title bar and borders, and move() also places the
        // frame's corner, so the decorated window is what gets centred.
        QRect frame = frameGeometry();
        frame.moveCenter(QPoint((available.left() + available.right()) / 2,
                                (available.top() + available.bottom()) / 2));
        move(frame.topLeft());
    }

    const int windowX = x();
    const int windowY = y();
    const int windowWidth = geometry().width();
    // Right-aligned, 40 pixels inside the window's edge: with the window at x 192 and 1536 wide, a
    // dock 300 wide goes to 192 + 1536 - 300 - 40 = 1388.
    if (docks.exif)
        docks.exif->move(windowX + windowWidth - docks.exif->width() - 40, windowY + 120);
    if (docks.histogram) {
        // The EXIF dock's height counts even while that dock is hidden, so the histogram keeps its
        // place when the EXIF dock is switched on later. A height of 400 puts it 120 + 400 + 50 =
        // 570 pixels below the window's top.
        const int exifHeight = docks.exif ? docks.exif->height() : 0;
        docks.histogram->move(windowX + windowWidth - docks.histogram->width() - 40,
                              windowY + 120 + exifHeight + 50);
    }
    if (docks.compare) {
        docks.compare->setFloating(true);
        addDockWidget(Qt::LeftDockWidgetArea, docks.compare);
        docks.compare->setVisible(IsChecked(m_pCompareWindowAct));
        docks.compare->move(windowX + 40, windowY + 120);
        if (m_pCompareDock)
            m_pCompareDock->SetDefaultSizing(true);
    }
    if (docks.timeline) {
        docks.timeline->setFloating(false);
        addDockWidget(Qt::BottomDockWidgetArea, docks.timeline);
        docks.timeline->setVisible(IsChecked(m_pTimelineWindowAct));
        docks.timeline->move(windowX + 40, windowY + 120);
        // No test of its own is needed: docks.timeline is this same pointer.
        m_pTimelineDock->SetDefaultSizing(true);
    }
    // Both docks are in the bottom area by now; they share it as tabs instead of splitting it.
    if (docks.timeline && docks.info)
        tabifyDockWidget(docks.timeline, docks.info);
}

void OrvMainWindow::resetWindowState()
{
    restoreDefaultWindowState();
    if (m_pWelcomeWindow)
        m_pWelcomeWindow->Reset();
}

// Reads the action's state, so the action must be switched before the call. Call it once per
// change: a second entry while already in full screen would record the hidden parts as not
// visible, and leaving would then not bring them back.
void OrvMainWindow::showFullscreenClicked()
{
    const SLayoutDocks docks = layoutDocks();

    if (IsChecked(m_pFullscreenAct)) {
        // Taken before showFullScreen, which changes both values.
        m_rectFullscreenGeometry = geometry();
        m_bFullscreenWasMaximized = isMaximized();
        showFullScreen();
        for (int part = 0; part < eFS_PART_COUNT; ++part) {
            QWidget *widget = fullscreenPart(docks, static_cast<EFullscreenPart>(part));
            // Each part's state is recorded just before it is hidden. A missing part is recorded
            // as not visible.
            m_abFullscreenVisible[part] = widget && widget->isVisible();
            SetVisible(widget, false);
        }
        // The actions that act on the hidden docks rest meanwhile.
        UpdateActionStates();
        return;
    }

    // A maximized window returns to maximized and the stored rectangle is not used; otherwise the
    // rectangle is applied after showNormal, once the window has left full screen.
    if (m_bFullscreenWasMaximized) {
        showMaximized();
    } else {
        showNormal();
        setGeometry(m_rectFullscreenGeometry);
    }
    for (int part = 0; part < eFS_PART_COUNT; ++part)
        SetVisible(fullscreenPart(docks, static_cast<EFullscreenPart>(part)), m_abFullscreenVisible[part]);
    UpdateActionStates();
}

// setChecked emits toggled but not triggered, so the slot is called directly here. Without the
// action nothing happens.
void OrvMainWindow::SetFullscreenTo(bool fullscreen)
{
    if (!m_pFullscreenAct)
        return;
    m_pFullscreenAct->setChecked(fullscreen);
    showFullscreenClicked();
}

bool OrvMainWindow::IsFullscreen() const
{
    return IsChecked(m_pFullscreenAct);
}

// Returning true swallows the event before the watched object sees it; everything else goes on to
// the base class.
bool OrvMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Tips are suppressed only when the options window and its check box exist and the box is
        // cleared; until then they show.
        if (m_pOptionsWindow && m_pOptionsWindow->m_pToolTipsCheckBox &&
            !m_pOptionsWindow->m_pToolTipsCheckBox->isChecked())
            return true;
        break;
    case QEvent::Wheel:
        // Plain combo boxes never change their value by the wheel.
        if (qobject_cast<QComboBox *>(watched) && !qobject_cast<GUI::CComboBox *>(watched)) {
            std::printf("OrvMainWindow::eventFilter() -> Wheel event of a 'QComboBox' caught.\n");
            std::fflush(stdout);
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Escape is consumed only in full screen; otherwise it reaches the focused widget, so
        // dialogs still close by it.
        if (IsFullscreen() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            SetFullscreenTo(false);
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void OrvMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The zero timer runs the call from the event loop, after this show event has been handled.
    if (m_bHostRoundTripDue)
        QTimer::singleShot(0, this, &OrvMainWindow::runHostRoundTrip);
}

// Only a dock that appears selects a mode; one that disappears changes nothing. The dock is
// identified by sender(), so a direct call, which has no sender, does nothing.
void OrvMainWindow::dockVisibilityChanged(bool visible)
{
    if (!visible)
        return;
    const SLayoutDocks docks = layoutDocks();
    const QObject *source = sender();
    if (!source)
        return;
    if (source == docks.exposure)
        updateDockWidgets(eEXPOSURE_DOCK);
    else if (source == docks.operatorDock)
        updateDockWidgets(eOPERATOR_DOCK);
    else if (source == docks.presets) {
        renderSkippedTiles();
        updateDockWidgets(ePRESETS_DOCK);
    } else if (source == docks.postProcessing)
        updateDockWidgets(ePOSTPROCESSING_DOCK);
}

// Rests while a project is loading, and unless the post-processing action is checked. The sister
// method below tests the dock's visibility instead of the action.
void OrvMainWindow::highlightPresetsDockWidget()
{
    if (!IProject::s_bLoading && IsChecked(m_pPostProcessingAct))
        updateDockWidgets(ePRESETS_DOCK);
}

void OrvMainWindow::highlightPostProcessingDockWidget()
{
    const SLayoutDocks docks = layoutDocks();
    if (!IProject::s_bLoading && docks.postProcessing && docks.postProcessing->isVisible())
        updateDockWidgets(ePOSTPROCESSING_DOCK);
}

void OrvMainWindow::showInfoClicked()
{
    // A disabled action counts as off even if it is still checked, so the info dock stays hidden
    // while no document is open.
    const bool show = m_pInfoAct && m_pInfoAct->isEnabled() && m_pInfoAct->isChecked();
    SetVisible(layoutDocks().info, show);
}

// The action's signals are blocked and the slot is called by hand, so the dock is brought into
// line exactly once, even when the check mark already had the wanted value.
void OrvMainWindow::SetShowInfoActChecked(bool checked)
{
    if (m_pInfoAct) {
        const bool blocked = m_pInfoAct->blockSignals(true);
        m_pInfoAct->setChecked(checked);
        m_pInfoAct->blockSignals(blocked);
    }
    showInfoClicked();
}

// Leaves the action's signals on, so the dock follows through whatever is connected to them; an
// unchanged check mark sends nothing.
void OrvMainWindow::showInfoClickedExternal(bool checked)
{
    SetChecked(m_pInfoAct, checked);
}

void OrvMainWindow::infoDockClosed()
{
    SetChecked(m_pInfoAct, false);
}

void OrvMainWindow::exifDockClosed()
{
    SetChecked(m_pExifAct, false);
}

void OrvMainWindow::showExifClicked()
{
    // Switching the panel on is counted, switching it off is not.
    if (IsChecked(m_pExifAct))
        HandleStatisticValue(QStringLiteral("m_iExifViewed"), 1);
    SetVisible(layoutDocks().exif, IsChecked(m_pExifAct));
}

// Two actions stand for the histogram, so both marks are cleared.
void OrvMainWindow::histogramDockClosed()
{
    SetChecked(m_pHistogramAct, false);
    SetChecked(m_pHistogramMenuAct, false);
}

void OrvMainWindow::showHistogramClicked()
{
    // The action that was used decides, and the other takes over its state. Should that change
    // call this slot again, both already agree, and setChecked with an equal value emits nothing,
    // so the exchange ends. Calls from any other sender are ignored.
    QAction *source = qobject_cast<QAction *>(sender());
    if (!source)
        return;
    if (source == m_pHistogramAct)
        SetChecked(m_pHistogramMenuAct, source->isChecked());
    else if (source == m_pHistogramMenuAct)
        SetChecked(m_pHistogramAct, source->isChecked());
    else
        return;
    SetVisible(layoutDocks().histogram, source->isChecked());
}

void OrvMainWindow::OnTimelineWindowAct()
{
    SetVisible(layoutDocks().timeline, IsChecked(m_pTimelineWindowAct));
}

void OrvMainWindow::OnTimelineWindowClosed()
{
    SetChecked(m_pTimelineWindowAct, false);
}

void OrvMainWindow::OnCompareWindowAct()
{
    SetVisible(layoutDocks().compare, IsChecked(m_pCompareWindowAct));
}

void OrvMainWindow::OnCompareWindowClosed()
{
    SetChecked(m_pCompareWindowAct, false);
}
