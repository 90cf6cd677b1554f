/*
 * Shows the current picture in a scrollable, zoomable view with a toolbar above and a status bar
 * below. SetPixmap takes a picture in; the zoom slider holds the one zoom value, and resizeLabel
 * turns it into the size of the label, which scales the picture. Whoever changes the zoom from
 * code therefore calls resizeLabel afterwards. Fitting is a mode kept in the check state of the
 * fit button and applied again when the view or the picture changes size. Mode, crop and geometry
 * buttons only signal their wish, while the magnifier, the picture swap and the statistics run
 * through optional function hooks.
 */
#include "app/views/orvimagepreview.h"

#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvcursor.h"
#include "app/frame/orvslider.h"
#include "app/views/orvpreviewlabel.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtGui/QAction>
#include <QtCore/QCoreApplication>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

// Points to the view constructed last; the destructor clears it.
OrvImagePreview *g_pOrvImagePreview = nullptr;

namespace {
const char *const kTransparent = "QWidget { background: transparent; }";

// An expanding spacer at either end of the toolbar keeps the buttons between them in the middle.
QWidget *CreateSpacer(QWidget *pParent)
{
    auto *spacer = new QWidget(pParent);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    spacer->setStyleSheet(kTransparent);
    return spacer;
}

// Counts as on as long as no options object exists.
bool UsePreviewBuffers()
{
    const COptions *options = COptions::getInstancePtr();
    return options ? options->m_bUsePreviewBuffers : true;
}

bool AutoRecalculate()
{
    const COptions *options = COptions::getInstancePtr();
    return options ? options->m_bAutoRecalculate : true;
}
} // namespace

OrvImagePreview::OrvImagePreview(QWidget *pParent, QToolBar *pToolBar, QToolBar *)
    : QWidget(pParent)
{
    g_pOrvImagePreview = this;
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    // Without a toolbar from the caller a hidden one is made, so the buttons and actions exist in
    // either case and later code can use them without null tests.
    if (pToolBar == nullptr) {
        pToolBar = new QToolBar(this);
        pToolBar->hide();
    }

    pToolBar->addWidget(CreateSpacer(pToolBar));

    m_pPreviewModeButton = CreateButton("PreviewMode", QT_TR_NOOP("Vorschaumodus an/aus"), pToolBar,
                                        &m_pPreviewModeAction);
    m_pPreviewModeButton->setCheckable(true);
    // The initial state is set before the connections, so construction does not switch any mode.
    m_pPreviewModeButton->setChecked(UsePreviewBuffers());
    // The main window's handler runs first: it switches the buffers before
    // this view reacts.
    connect(m_pPreviewModeButton, &QPushButton::toggled, this, &OrvImagePreview::SigPreviewModeToggled);
    connect(m_pPreviewModeButton, &QPushButton::toggled, this, &OrvImagePreview::previewModeToggled);

    m_pRealTimeButton = CreateButton("RealtimeMode", QT_TR_NOOP("Echtzeitberechnung an/aus"), pToolBar);
    m_pRealTimeButton->setCheckable(true);
    m_pRealTimeButton->setChecked(AutoRecalculate());
    connect(m_pRealTimeButton, &QPushButton::toggled, this, &OrvImagePreview::SigRealTimeModeToggled);
    connect(m_pRealTimeButton, &QPushButton::toggled, this, &OrvImagePreview::realTimeModeToggled);

    m_pRefreshButton = CreateButton("RealtimeModeRefresh", QT_TR_NOOP("neu berechnen"), pToolBar);
    // A manual refresh is of use only while automatic recalculation is off.
    m_pRefreshButton->setEnabled(!AutoRecalculate());
    connect(m_pRefreshButton, &QPushButton::clicked, this, &OrvImagePreview::SigRefreshClicked);

    pToolBar->addSeparator();

    m_pDisplayQualityButton = CreateButton("DisplayQuality", QT_TR_NOOP("Tooltip DisplayQuality"), pToolBar,
                                           &m_pDisplayQualityAction);
    m_pDisplayQualityButton->setCheckable(true);
    m_pDisplayQualityButton->setChecked(true);
    MP_UI_SetDisplayQualityMode(1);
    // Connected to clicked, which setChecked does not emit. Code that sets this button itself
    // therefore has to set the engine's mode as well, as the constructor and SetInitialButtonState
    // do.
    connect(m_pDisplayQualityButton, &QPushButton::clicked, this, &OrvImagePreview::updateDisplayQuality);

    pToolBar->addSeparator();

    m_pShowLimitsButton = CreateButton("BorderPixel", QT_TR_NOOP("Grenzpixel anzeigen"), pToolBar,
                                       &m_pShowLimitsAction);
    m_pShowLimitsButton->setCheckable(true);
    m_pShowLimitsButton->setChecked(false);
    m_pShowLimitsButton->setVisible(false);
    // A toolbar lays out its widgets through their actions, so the action has to be hidden along
    // with the button.
    m_pShowLimitsAction->setVisible(false);
    connect(m_pShowLimitsButton, &QPushButton::clicked, this, &OrvImagePreview::updateShowLimits);

    pToolBar->addSeparator();

    m_pActualSizeButton = CreateButton("Zoom1to1", QT_TR_NOOP("Originalgröße"), pToolBar);
    connect(m_pActualSizeButton, &QPushButton::clicked, this, &OrvImagePreview::actualSizeClicked);

    m_pZoomSlider = new OrvSlider(this, tr("Zoomfaktor"), tr("kleiner"), tr("größer"), "%", iZOOM_MIN, iZOOM_MAX,
                                  OrvSlider::iAUTOMATIC_STEP, 1, false, " ", false);
    pToolBar->addWidget(m_pZoomSlider);
    m_pZoomSlider->setFixedWidth(220);
    m_pZoomSlider->SetCenterValueInt(iZOOM_CENTER);
    m_pZoomSlider->SetValueInt(iZOOM_CENTER);
    m_pZoomSlider->SetUpdateWhileDragging(true);
    m_pZoomSlider->SetDoublePressToCenter(false);
    connect(m_pZoomSlider, &OrvSlider::valueUpdated, this, &OrvImagePreview::sliderValueUpdated);

    m_pFitButton = CreateButton("ZoomFit2Screen", QT_TR_NOOP("passende Größe"), pToolBar);
    m_pFitButton->setCheckable(true);
    m_pFitButton->setChecked(false);
    connect(m_pFitButton, &QPushButton::clicked, this, &OrvImagePreview::fitToScreenClicked);

    pToolBar->addSeparator();

    m_pAdditionalButton = CreateButton("Geometrie", QT_TR_NOOP("Zusatzfunktionen ein-/ausblenden"), pToolBar);
    m_pAdditionalButton->setCheckable(true);
    // Starts checked so that unchecking it at the end of the toolbar is a real change and emits
    // toggled.
    m_pAdditionalButton->setChecked(true);
    connect(m_pAdditionalButton, &QPushButton::toggled, this, &OrvImagePreview::additionalButtonToggled);

    // Takes the room of the hidden extra buttons: crop and four geometry buttons of 40 pixels each
    // make 200. The zoom controls thus hardly move when the extras are switched on or off.
    m_pPlaceholder = new QWidget(pToolBar);
    m_pPlaceholder->setFixedWidth(200);
    m_pPlaceholder->setStyleSheet(kTransparent);
    m_pPlaceholderAction = pToolBar->addWidget(m_pPlaceholder);
    m_pPlaceholderAction->setVisible(true);

    m_pCropButton = CreateButton("ImageCrop", QT_TR_NOOP("Belichtungsreihe zuschneiden"), pToolBar, &m_pCropAction);
    connect(m_pCropButton, &QPushButton::clicked, this, &OrvImagePreview::SigImageCrop);
    connect(m_pAdditionalButton, &QPushButton::toggled, m_pCropAction, &QAction::setVisible);

    pToolBar->addSeparator();

    struct SGeometryButton
    {
        QPushButton **ppButton;
        const char *pIcon;
        const char *pTooltip;
        void (OrvImagePreview::*pSlot)();
    };
    // Each row names the member that receives the button, its icon, its tooltip and its slot. A
    // further button here also needs a wider placeholder.
    const SGeometryButton geometryButtons[] = {
        {&m_pMirrorButton, "Mirror", QT_TR_NOOP("horizontal spiegeln COLOR SILVER"), &OrvImagePreview::updateMirror},
        {&m_pFlipButton, "Flip", QT_TR_NOOP("vertikal spiegeln COLOR SILVER"), &OrvImagePreview::updateFlip},
        {&m_pRotateLeftButton, "RotateLeft", QT_TR_NOOP("90 Grad nach links drehen COLOR SILVER"),
         &OrvImagePreview::updateRotateLeft},
        {&m_pRotateRightButton, "RotateRight", QT_TR_NOOP("90 Grad nach rechts drehen COLOR SILVER"),
         &OrvImagePreview::updateRotateRight},
    };
    for (const SGeometryButton &entry : geometryButtons) {
        QAction *action = nullptr;
        *entry.ppButton = CreateButton(entry.pIcon, entry.pTooltip, pToolBar, &action);
        connect(*entry.ppButton, &QPushButton::clicked, this, entry.pSlot);
        connect(m_pAdditionalButton, &QPushButton::toggled, action, &QAction::setVisible);
    }

    pToolBar->addWidget(CreateSpacer(pToolBar));

    // All extra actions are connected by now, so this one toggled signal hides them and shows the
    // placeholder.
    m_pAdditionalButton->setChecked(false);
    SetButtonIconsByState();

    // The view row.
    auto *viewRow = new QHBoxLayout();
    viewRow->setContentsMargins(0, 0, 0, 0);
    m_pScrollArea = new _QScrollArea(this);
    m_pScrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pScrollArea->setCursor(OrvCursor::OpenHand);
    // The scroll bars are hidden but still hold the position: dragging, centring and
    // MoveToPosition all work through their values and maximums.
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewRow->addWidget(m_pScrollArea);
    layout->addLayout(viewRow, 1);
    connect(m_pScrollArea, &_QScrollArea::cursorDrag, this, &OrvImagePreview::cursorDrag);
    connect(m_pScrollArea, &_QScrollArea::sizeUpdated, this, &OrvImagePreview::fitToScreenResize);
    connect(m_pScrollArea, &_QScrollArea::doubleClick, this, &OrvImagePreview::doubleClick);
    connect(m_pScrollArea, &_QScrollArea::SigSwapImage, this, &OrvImagePreview::OnSwapImage);

    m_pPreviewLabel = new _QPreviewLabel(m_pScrollArea);
    m_pScrollArea->setWidget(m_pPreviewLabel);
    // The label stretches its pixmap to its own size, so zooming only has to resize the label.
    m_pPreviewLabel->setScaledContents(true);
    g_pPreviewImage = m_pPreviewLabel;
    connect(m_pPreviewLabel, &_QPreviewLabel::wheelZoom, this, &OrvImagePreview::wheelZoom);
    connect(m_pPreviewLabel, &_QPreviewLabel::moveSignal, this, &OrvImagePreview::updateStatusBar);
    connect(m_pPreviewLabel, &_QPreviewLabel::leaveSignal, this, &OrvImagePreview::clearStatusBar);

    // The status bar row.
    auto *statusRow = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    auto *leftGroup = new QHBoxLayout();
    leftGroup->setContentsMargins(0, 0, 0, 0);
    leftGroup->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *rightGroup = new QHBoxLayout();
    rightGroup->setContentsMargins(0, 0, 0, 0);
    rightGroup->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusLayout->addLayout(leftGroup);
    statusLayout->addLayout(rightGroup);

    auto *leftSpacer = new QLabel(statusRow);
    leftSpacer->setFixedWidth(4);
    leftGroup->addWidget(leftSpacer);
    // The file name and the camera come from the file: shown as written,
    // never as rich text (which would render markup and load images named
    // in it).
    for (int i = 0; i < eStatusLabelCount; ++i) {
        m_pStatusLabel[i] = new QLabel(statusRow);
        m_pStatusLabel[i]->setTextFormat(Qt::PlainText);
    }
    for (EStatusLabel e : {eFileAndSize, eCamera}) {
        m_pStatusLabel[e]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_pStatusLabel[e]->setMinimumWidth(20);
        leftGroup->addWidget(m_pStatusLabel[e]);
    }
    m_pStatusLabel[ePositionCaption]->setMinimumWidth(20);
    m_pStatusLabel[ePosition]->setMinimumWidth(70);
    for (EStatusLabel e : {ePositionCaption, ePosition, eRed, eGreen, eBlue, eSwatch}) {
        m_pStatusLabel[e]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Relies on the order of the enumerators: the colour fields and the swatch come from eRed
        // onwards and the position fields before it.
        if (e >= eRed)
            m_pStatusLabel[e]->setFixedSize(25, 20);
        rightGroup->addWidget(m_pStatusLabel[e]);
    }
    layout->addWidget(statusRow);
    layout->setContentsMargins(0, 0, 0, 0);
}

OrvImagePreview::~OrvImagePreview()
{
    // A view constructed later may have taken over the pointer, which then must stay.
    if (g_pOrvImagePreview == this)
        g_pOrvImagePreview = nullptr;
}

// The toolbar holds the button through an action, which is returned through ppAction to callers
// that need to hide the button later. The tooltip arrives untranslated and is translated here, so
// callers mark the text with QT_TR_NOOP for the translation tools to find it.
QPushButton *OrvImagePreview::CreateButton(const QString &strIcon, const char *pTooltip, QToolBar *pToolBar,
                                           QAction **ppAction)
{
    auto *button = new QPushButton(pToolBar);
    button->setFixedSize(40, 40);
    button->setIcon(GUI::ThemeIcon(strIcon));
    button->setToolTip(GUI::RichToolTip(tr(pTooltip)));
    QAction *action = pToolBar->addWidget(button);
    if (ppAction)
        *ppAction = action;
    return button;
}

// Has to be called after each change of the two check states, because the icons do not follow by
// themselves.
void OrvImagePreview::SetButtonIconsByState()
{
    m_pPreviewModeButton->setIcon(
        GUI::ThemeIcon(m_pPreviewModeButton->isChecked() ? "PreviewMode" : "PreviewMode_off"));
    m_pRealTimeButton->setIcon(GUI::ThemeIcon(m_pRealTimeButton->isChecked() ? "RealtimeMode" : "RealtimeMode_off"));
}

// ---------------------------------------------------------------------------
// Picture

void OrvImagePreview::SetPixmap(const QPixmap &pixmap)
{
    // The old size and position are read before the new picture and resizeLabel change them; they
    // decide below whether the view can stay where it was.
    const QSize oldSize = m_pPreviewLabel->size();
    const int oldX = m_pScrollArea->horizontalScrollBar()->value();
    const int oldY = m_pScrollArea->verticalScrollBar()->value();
    const bool pictureResized = pixmap.width() != m_iPictureWidth || pixmap.height() != m_iPictureHeight;

    m_iPictureWidth = pixmap.width();
    m_iPictureHeight = pixmap.height();
    m_pPreviewLabel->SetPicture(pixmap);

    // The background colour is copied with each picture, so the ambient frame follows a change of
    // it at the next picture.
    for (int i = 0; i < 3; ++i)
        m_ucFrameColor[i] = IExposure::sm_pbBackgroundColor[i];
    updateFrameColor(m_bAmbientFrame);

    // While fitting is on, a picture of another size (turned, cropped, the
    // preview's or the full size) is fitted anew, as a changed view is; the
    // old zoom would cut a turned picture off.
    if (pictureResized && m_pFitButton->isChecked())
        fitToScreenClicked();
    // Centres the scroll bars for the moment; the block below restores the old position when the
    // label kept its size.
    resizeLabel(false);

    // A recalculation or the before/after swap must not move the view.
    if (m_pPreviewLabel->size() == oldSize) {
        m_pScrollArea->horizontalScrollBar()->setValue(oldX);
        m_pScrollArea->verticalScrollBar()->setValue(oldY);
    }
    // A new picture counts as a photo, so a caller showing a histogram has to call SetIsHistogram
    // after SetPixmap, not before.
    m_bIsHistogram = false;
}

void OrvImagePreview::Clear()
{
    m_pPreviewLabel->SetPicture(QPixmap());
    m_pPreviewLabel->clear();
    m_pPreviewLabel->adjustSize();
    // SetZoomValue sends no signal, so the zoom is reset without resizing the emptied label.
    SetZoomValue(iZOOM_CENTER);
    m_pFitButton->setChecked(false);
    clearStatusBar();
}

void OrvImagePreview::SetIsHistogram(bool bIsHistogram)
{
    // Only a change between photo and histogram fits the view anew; repeating the same flag keeps
    // the user's zoom.
    if (bIsHistogram != m_bIsHistogram)
        fitToScreenClicked();
    m_bIsHistogram = bIsHistogram;
}

void OrvImagePreview::FitToScreen()
{
    fitToScreenClicked();
    // setChecked does not emit clicked, so the fitting is called directly above and the button
    // only records that the mode is on.
    m_pFitButton->setChecked(true);
}

void OrvImagePreview::CenterImageToScreen()
{
    MoveToPosition(0.5f, 0.5f);
    resizeLabel(false);
}

// ---------------------------------------------------------------------------
// Zoom and scrolling

int OrvImagePreview::GetZoomValue() const
{
    return m_pZoomSlider->GetValueInt();
}

// Sets the zoom silently and keeps it within the slider's range. With the signal blocked,
// sliderValueUpdated does not run: it would switch fitting off and resize the label, so callers do
// both themselves where needed.
void OrvImagePreview::SetZoomValue(int iValue)
{
    const QSignalBlocker blocker(m_pZoomSlider);
    m_pZoomSlider->SetValueInt(std::clamp(iValue, iZOOM_MIN, iZOOM_MAX));
}

bool OrvImagePreview::IsFitChecked() const
{
    return m_pFitButton->isChecked();
}

void OrvImagePreview::resizeLabel()
{
    resizeLabel(false);
}

// Gives the label the size for the current zoom. With bKeepScrollBarPos the relative scroll
// position survives the change; otherwise the view is centred.
void OrvImagePreview::resizeLabel(bool bKeepScrollBarPos)
{
    QScrollBar *bars[2] = {m_pScrollArea->horizontalScrollBar(), m_pScrollArea->verticalScrollBar()};
    float relative[2] = {0.5f, 0.5f};
    // A bar at 300 of 400 gives 0.75 and lands at 750 if its maximum grows to 1000. A bar without
    // a range keeps 0.5, which also avoids a division by zero.
    if (bKeepScrollBarPos)
        for (int i = 0; i < 2; ++i)
            if (bars[i]->maximum() >= 1)
                relative[i] = float(bars[i]->value()) / float(bars[i]->maximum());

    const int zoom = GetZoomValue();
    const QSize oldSize = m_pPreviewLabel->size();
    const QSizeF reference = ZoomReferenceSize();
    // A reference of 6000 x 4000 at zoom 25 gives a label of 1500 x 1000.
    const QSize newSize(int(float(reference.width()) * float(zoom) / 100.0f),
                        int(float(reference.height()) * float(zoom) / 100.0f));
    m_pPreviewLabel->resize(newSize);
    // A hidden label gets its resize event only when shown; the scroll bars
    // need their new range now.
    if (m_pPreviewLabel->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent event(newSize, oldSize);
        QCoreApplication::sendEvent(m_pPreviewLabel, &event);
    }
    // Only now, after the resize, do the maximums belong to the new size.
    for (int i = 0; i < 2; ++i)
        bars[i]->setValue(int(float(bars[i]->maximum()) * relative[i]));
}

// The size that a zoom of 100 stands for. For a preview picture this is the size of the full
// photo, so that the same zoom value shows the same size on screen whether the preview or the full
// picture is displayed.
QSizeF OrvImagePreview::ZoomReferenceSize() const
{
    const QSizeF picture(m_iPictureWidth, m_iPictureHeight);
    const CExposureSeries *series = g_pExposureSeries;
    if (m_bIsHistogram || series == nullptr || !UsePreviewBuffers())
        return picture;
    // The longer sides are compared, so the factor also holds for a picture turned by 90 degrees,
    // whose width and height have changed places.
    const int previewLonger = std::max(series->m_iPreviewWidth, series->m_iPreviewHeight);
    const int photoLonger = std::max(series->m_iWidth, series->m_iHeight);
    // A picture larger than the preview (the full-size one, shown before the
    // mode's first recalculation) is not one of the preview's.
    if (previewLonger < 1 || photoLonger <= previewLonger || std::max(m_iPictureWidth, m_iPictureHeight) > previewLonger)
        return picture;
    // With a photo of 6000 x 4000 and a preview of 1500 x 1000 the factor is 4, and the preview
    // picture counts as 6000 x 4000.
    return picture * (double(photoLonger) / double(previewLonger));
}

void OrvImagePreview::zoomInClicked()
{
    // Goes to the next multiple of the step: with a step of 10, both 30 and 37 become 40.
    SetZoomValue(GetZoomValue() / iZOOM_STEP * iZOOM_STEP + iZOOM_STEP);
    m_pFitButton->setChecked(false);
    resizeLabel(true);
}

void OrvImagePreview::zoomOutClicked()
{
    const int value = GetZoomValue();
    // The counterpart downwards: with a step of 10, 37 goes to 30, but 40 already is a multiple
    // and needs one step less to reach 30 too. SetZoomValue catches results below the minimum.
    const int steps = value % iZOOM_STEP == 0 ? value / iZOOM_STEP - 1 : value / iZOOM_STEP;
    SetZoomValue(steps * iZOOM_STEP);
    m_pFitButton->setChecked(false);
    resizeLabel(true);
}

void OrvImagePreview::actualSizeClicked()
{
    SetZoomValue(iZOOM_CENTER);
    // With fitting left on, the next resize of the view would replace the chosen zoom.
    m_pFitButton->setChecked(false);
    resizeLabel(true);
}

// Chooses the largest zoom at which the whole picture is visible. It does not look at the fit
// button, so FitToScreen, SetPixmap and SetIsHistogram can use it as well.
void OrvImagePreview::fitToScreenClicked()
{
    const int W = m_pScrollArea->width();
    const int H = m_pScrollArea->height();
    const QSizeF reference = ZoomReferenceSize();
    const float w = float(reference.width());
    const float h = float(reference.height());
    // Without a picture or a view there is nothing to fit.
    if (W < 1 || H < 1 || w < 1.0f || h < 1.0f)
        return;
    // The tighter side decides. A view of 1000 x 600 is wider in proportion than a picture of 3000
    // x 2000 (1.67 against 1.5), so the height counts: 600 / 2000 = 0.3, zoom 29 after truncation,
    // label 870 x 580.
    const float scale = float(W) / float(H) >= float(w) / float(h) ? float(H) / float(h) : float(W) / float(w);
    // 99 rather than 100 leaves the fitted picture slightly smaller than the view.
    SetZoomValue(int(scale * 99.0f));
    resizeLabel(false);
}

void OrvImagePreview::fitToScreenResize()
{
    // Without fitting, a resized view keeps the user's zoom.
    if (m_pFitButton->isChecked())
        fitToScreenClicked();
}

// Zooms by about a tenth per event; only the sign of the wheel movement counts, not its amount.
// From 100 one event leads to 90 or 110. Afterwards the magnifier is moved to the pointer's place.
void OrvImagePreview::wheelZoom(qint32 iDelta, QPoint iPos)
{
    const float n = float(iDelta) / 120.0f;
    const int value = GetZoomValue();
    int next = value;
    if (n < 0.0f) {
        next = int(float(value) * 0.9090909f);
        if (next == value)
            --next;
    } else if (n > 0.0f) {
        next = int(float(value) * 1.101f);
        // Small values would get stuck through truncation: 5 * 1.101 is 5.505 and becomes 5 again,
        // so the zoom is moved on to 6.
        if (next == value)
            ++next;
    }
    SetZoomValue(next);
    m_pFitButton->setChecked(false);
    resizeLabel(true);

    // An empty label still receives wheel events: without a series there is
    // no picture the magnifier could follow.
    if (!m_fnUpdateMagnifier || g_pExposureSeries == nullptr)
        return;
    // The position is divided by the size of the buffers in use, so it has to be given in their
    // pixels.
    const bool preview = UsePreviewBuffers();
    const int W = preview ? g_pExposureSeries->m_iPreviewWidth : g_pExposureSeries->m_iWidth;
    const int H = preview ? g_pExposureSeries->m_iPreviewHeight : g_pExposureSeries->m_iHeight;
    if (W < 1 || H < 1)
        return;
    // The half pixel aims at the pixel's centre: in a width of 1000, x = 0 gives 0.0005 and x =
    // 999 gives 0.9995.
    m_fnUpdateMagnifier((float(iPos.x()) + 0.5f) / float(W), (float(iPos.y()) + 0.5f) / float(H));
}

// The deltas are added to the bars' values at the start of the drag, not to the present ones, so
// they have to cover the whole drag so far. QScrollBar limits the result to its range.
void OrvImagePreview::cursorDrag(qint32 iDeltaX, qint32 iDeltaY, quint32 uiScrollStartX, quint32 uiScrollStartY)
{
    m_pScrollArea->horizontalScrollBar()->setValue(int(uiScrollStartX) + iDeltaX);
    m_pScrollArea->verticalScrollBar()->setValue(int(uiScrollStartY) + iDeltaY);
}

// Alternates between fitted and original size. Going through click() also changes the buttons'
// check states, just as a click by the user does.
void OrvImagePreview::doubleClick()
{
    if (m_pFitButton->isChecked())
        m_pActualSizeButton->click();
    else
        m_pFitButton->click();
}

// Scrolls so that the point at the relative position (x, y) of the picture, 0 to 1 on each axis,
// comes to the middle of the view. GetPosition is the reverse.
void OrvImagePreview::MoveToPosition(float x, float y)
{
    QScrollBar *bars[2] = {m_pScrollArea->horizontalScrollBar(), m_pScrollArea->verticalScrollBar()};
    const int views[2] = {m_pScrollArea->width(), m_pScrollArea->height()};
    const float positions[2] = {x, y};
    for (int i = 0; i < 2; ++i) {
        const float M = float(bars[i]->maximum());
        // The whole picture is visible along this axis, and the division by M below would fail.
        if (M < 1.0f) {
            bars[i]->setValue(0);
            continue;
        }
        const float V = float(views[i]);
        // The content is V + M long, and its point p is centred at the bar value p * (V + M) - V /
        // 2; this is that value divided by M. With V = 400, M = 400 and p = 0.625 the fraction is
        // 0.75 and the bar goes to 300. Points near an edge cannot be centred and are clamped to
        // the end of the bar.
        const float fraction = std::clamp((positions[i] - 0.5f) * (V + M) / M + 0.5f, 0.0f, 1.0f);
        bars[i]->setValue(int(M * fraction));
    }
}

// Tells which relative point of the picture is in the middle of the view: a bar at 300 with V =
// 400 and M = 400 gives 500 / 800 = 0.625. An axis without scrolling gives 0.5, and a null pointer
// skips its axis.
void OrvImagePreview::GetPosition(float *pX, float *pY)
{
    QScrollBar *bars[2] = {m_pScrollArea->horizontalScrollBar(), m_pScrollArea->verticalScrollBar()};
    const int views[2] = {m_pScrollArea->width(), m_pScrollArea->height()};
    float *outputs[2] = {pX, pY};
    for (int i = 0; i < 2; ++i) {
        if (outputs[i] == nullptr)
            continue;
        const float M = float(bars[i]->maximum());
        const float V = float(views[i]);
        *outputs[i] = M < 1.0f ? 0.5f : (float(bars[i]->value()) + V / 2.0f) / (M + V);
    }
}

// Reached by the slider's own signal; changes through SetZoomValue are blocked and leave the fit
// mode alone.
void OrvImagePreview::sliderValueUpdated()
{
    m_pFitButton->setChecked(false);
    resizeLabel(true);
}

// ---------------------------------------------------------------------------
// Modes and buttons

void OrvImagePreview::SetRefreshButtonEnabled(bool bEnabled)
{
    // The change is reported even when the button itself is to be left alone below.
    if (bEnabled)
        emit SigChangeMarked();
    if (!m_bIgnoreNextRefresh)
        m_pRefreshButton->setEnabled(bEnabled);
    // The ignore flag holds for a single call and is used up whether that call enables or
    // disables.
    m_bIgnoreNextRefresh = false;
}

// Lets the next SetRefreshButtonEnabled pass without touching the button; needed again before each
// call that is to be ignored.
void OrvImagePreview::SetNextRefreshButtonEnabledIgnore(bool bIgnore)
{
    m_bIgnoreNextRefresh = bIgnore;
}

bool OrvImagePreview::GetRefreshButtonEnabled() const
{
    return m_pRefreshButton->isEnabled();
}

// Brings the buttons and the engine's display modes back to the options and defaults. The two mode
// buttons emit toggled if their state changes here, so their receivers run as after a click.
void OrvImagePreview::SetInitialButtonState()
{
    m_pPreviewModeButton->setVisible(true);
    m_pPreviewModeAction->setVisible(true);
    m_pPreviewModeButton->setChecked(UsePreviewBuffers());
    // Has to follow the preview button: switching that on also turns real time on, and the option
    // must have the last word.
    m_pRealTimeButton->setChecked(AutoRecalculate());
    SetButtonIconsByState();
    // Set after the real-time button, whose toggle slot disables the refresh button in either
    // direction.
    m_pRefreshButton->setEnabled(!AutoRecalculate());
    m_pFitButton->setChecked(false);
    m_pDisplayQualityButton->setChecked(true);
    m_pDisplayQualityButton->setVisible(true);
    m_pDisplayQualityAction->setVisible(true);
    // The quality and limit buttons act on clicked, which setChecked does not emit, so the engine
    // is told directly here and below.
    MP_UI_SetDisplayQualityMode(1);
    m_pShowLimitsButton->setChecked(false);
    MP_UI_SetLimitPixelMode(0);
    m_pShowLimitsButton->setVisible(false);
    m_pShowLimitsAction->setVisible(false);
}

void OrvImagePreview::SetPreviewButtonVisible(bool bVisible)
{
    m_pPreviewModeButton->setVisible(bVisible);
    m_pPreviewModeAction->setVisible(bVisible);
}

// Only offers the button; the limit display stays off until the user clicks it.
void OrvImagePreview::EnableShowLimits()
{
    m_pShowLimitsButton->setVisible(true);
    m_pShowLimitsAction->setVisible(true);
}

void OrvImagePreview::DisableShowLimits()
{
    m_pShowLimitsButton->setChecked(false);
    // Unchecking from code does not reach updateShowLimits, so without this call the engine would
    // go on marking limit pixels behind a hidden button.
    MP_UI_SetLimitPixelMode(0);
    m_pShowLimitsButton->setVisible(false);
    m_pShowLimitsAction->setVisible(false);
}

void OrvImagePreview::previewModeToggled(bool bEnabled)
{
    // Entering the preview mode turns real time on, with all that its own toggle sets off. Leaving
    // it keeps real time as it is.
    if (bEnabled)
        m_pRealTimeButton->setChecked(true);
    SetButtonIconsByState();
}

void OrvImagePreview::realTimeModeToggled(bool)
{
    // Off in both directions: with real time on it is not needed, and just after switching off
    // nothing has changed yet. SetRefreshButtonEnabled turns it on later.
    m_pRefreshButton->setEnabled(false);
    SetButtonIconsByState();
}

void OrvImagePreview::updateDisplayQuality()
{
    MP_UI_SetDisplayQualityMode(m_pDisplayQualityButton->isChecked() ? 1 : 0);
    // A repaint is enough; this slot asks for no recalculation.
    m_pPreviewLabel->update();
}

void OrvImagePreview::updateShowLimits()
{
    const bool checked = m_pShowLimitsButton->isChecked();
    MP_UI_SetLimitPixelMode(checked ? 1 : 0);
    // Counts switching on, not switching off.
    if (checked && m_fnHandleStatistic)
        m_fnHandleStatistic("m_iBorderPixelViewed", 1);
    emit showLimitsClicked();
}

// Like the three slots below, this only passes the wish on; the shown picture stays until a new
// one arrives through SetPixmap.
void OrvImagePreview::updateMirror()
{
    emit SigMirror();
}

void OrvImagePreview::updateFlip()
{
    emit SigFlip();
}

void OrvImagePreview::updateRotateLeft()
{
    emit SigRotateLeft();
}

void OrvImagePreview::updateRotateRight()
{
    emit SigRotateRight();
}

void OrvImagePreview::additionalButtonToggled(bool bChecked)
{
    // The placeholder shows exactly when the extra buttons are hidden.
    m_pPlaceholderAction->setVisible(!bChecked);
}

void OrvImagePreview::OnSwapImage(bool bSource)
{
    if (!m_fnSwapPicture)
        return;
    const QPixmap picture = m_fnSwapPicture(bSource);
    // A null picture means there is nothing to swap to, and the present one stays. A swap to a
    // picture of the same size keeps zoom and position through SetPixmap.
    if (!picture.isNull())
        SetPixmap(picture);
}

// Draws the area around the picture in the colour last copied by SetPixmap, or in the theme's
// background. The choice is stored so that SetPixmap can apply it again for the next picture.
void OrvImagePreview::updateFrameColor(bool bAmbient)
{
    const QString styleSheet =
        bAmbient ? QString("QScrollArea { border: 2px inset #STYLE_BORDERCOLOR; background-color: rgb(%1, %2, %3); }")
                       .arg(m_ucFrameColor[0])
                       .arg(m_ucFrameColor[1])
                       .arg(m_ucFrameColor[2])
                 : QString("QScrollArea { border: 2px inset #STYLE_BORDERCOLOR; background-color: #STYLE_BACKGROUND; }");
    m_pScrollArea->setStyleSheet(GUI::ReplaceStyleSheetCodes(styleSheet));
    m_bAmbientFrame = bAmbient;
}

// ---------------------------------------------------------------------------
// Status bar

void OrvImagePreview::updateStatusBar(QPoint pos, QRgb rgb)
{
    const CExposureSeries *series = g_pExposureSeries;
    if (series == nullptr)
        return;
    const int W = series->m_iWidth;
    const int H = series->m_iHeight;
    // The file and camera data are the master exposure's; a series between
    // loads may have none yet.
    const CExposure *master = series->m_pMaster;

    // Converted to float before multiplying, so a very large picture cannot overflow an int. 6000
    // x 4000 gives 24.00.
    const QString megapixel = QString::asprintf(" (%.2f ", double(float(W) * float(H) / 1000000.0f)) +
                              tr("Abkürzung Megapixel") + ")";
    const QString path = master ? master->m_sFilePath : QString();
    // The numbers are filled in before the path is joined on, so a %1 in a file name is not taken
    // for a place holder.
    m_pStatusLabel[eFileAndSize]->setText(path + QString(" - %1x%2 ").arg(W).arg(H) + tr("Pixel") + megapixel);

    QString camera;
    // A negative speed counts as not known and is left out.
    if (master && master->m_iISOSpeedRatings >= 0)
        camera += " - " + tr("ISO") + QString(" %1").arg(master->m_iISOSpeedRatings);
    if (master && !master->m_sCameraModel.isEmpty())
        camera += " - " + master->m_sCameraModel;
    m_pStatusLabel[eCamera]->setText(camera);

    m_pStatusLabel[ePositionCaption]->setText(tr("Position"));

    // pos counts pixels of the buffers in use, while the status bar shows places in the full
    // photo. With a preview width of 1024, a photo width of 4096 and k = 1, x = 100 becomes 100.5
    // / 1024 * 4096 = 402. A missing size gives 0 instead of a division by zero.
    const bool preview = UsePreviewBuffers();
    const int Wp = preview ? series->m_iPreviewWidth : W;
    const int Hp = preview ? series->m_iPreviewHeight : H;
    const float fx = Wp > 0 ? (float(pos.x()) + 0.5f) / float(Wp) : 0.0f;
    const float fy = Hp > 0 ? (float(pos.y()) + 0.5f) / float(Hp) : 0.0f;
    const float k = float(MP_UI_GetImageSizeMode());
    m_pStatusLabel[ePosition]->setText(
        QString("(%1,%2)").arg(int(k * float(W) * fx)).arg(int(k * float(H) * fy)) + " -");

    const int r = qRed(rgb);
    const int g = qGreen(rgb);
    const int b = qBlue(rgb);
    m_pStatusLabel[eRed]->setText(QString("%1").arg(r));
    m_pStatusLabel[eRed]->setStyleSheet("QLabel { color: #ff3f3f; }");
    m_pStatusLabel[eGreen]->setText(QString("%1").arg(g));
    m_pStatusLabel[eGreen]->setStyleSheet("QLabel { color: #3fff3f; }");
    m_pStatusLabel[eBlue]->setText(QString("%1").arg(b));
    m_pStatusLabel[eBlue]->setStyleSheet("QLabel { color: #4f4fff; }");
    m_pStatusLabel[eSwatch]->setStyleSheet(
        QString("QLabel { background: rgb(%1, %2, %3); border: 1px solid; border-color: #6f6f7f; }")
            .arg(r)
            .arg(g)
            .arg(b));

    // The magnifier gets relative positions, which hold for the preview and the full size alike.
    if (m_fnUpdateMagnifier)
        m_fnUpdateMagnifier(fx, fy);
}

void OrvImagePreview::ShowStatusMessage(const QString &text)
{
    // Cleared first, so that no camera data, position or colour of a picture stands beside the
    // message. The message itself lasts until the status bar is next updated or cleared.
    clearStatusBar();
    m_pStatusLabel[eFileAndSize]->setText(text);
}

void OrvImagePreview::clearStatusBar()
{
    // Relies on eSwatch being the last label: those before it show text, while the swatch shows
    // its colour through its style sheet, which is reset separately.
    for (int i = 0; i < eSwatch; ++i)
        m_pStatusLabel[i]->setText(QString());
    m_pStatusLabel[eSwatch]->setStyleSheet(QString());
}
